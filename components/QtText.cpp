/*
 * Brings table texts and system code page bytes into Qt strings, with UTF-8 as the form between
 * them: each reading function ends in FromUtf8, and ToSystem takes the way back.
 */
#include "components/QtText.h"

#include "platform/CodePage.h"
#include "res/Captions.h"
#include "res/Strings.h"

#include <vector>

namespace components {

QString FromUtf8(std::string_view text)
{
    // The length is passed because a string_view need not end in a zero.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString Text(std::uint32_t id)
{
    return FromUtf8(res::String(id));
}

QString Text(std::uint32_t id, std::span<const std::string> utf8Args)
{
    return FromUtf8(res::FormatText(id, utf8Args));
}

QString Caption(int dialog, int control)
{
    return FromUtf8(res::Caption(dialog, control));
}

QString UnnumberedCaption(int dialog, std::size_t index)
{
    const std::vector<std::string_view> labels = res::UnnumberedCaptions(dialog);
    return index < labels.size() ? FromUtf8(labels[index]) : QString();
}

QString PromptOf(std::uint32_t command)
{
    const QString text = Text(command);
    const auto lf = text.indexOf(QLatin1Char('\n'));
    return lf < 0 ? text : text.left(lf);
}

QString TooltipOf(std::uint32_t command)
{
    const QString text = Text(command);
    const auto lf = text.indexOf(QLatin1Char('\n'));
    // From "Opens a file\nOpen" this gives "Open", and PromptOf gives "Opens a file".
    return lf < 0 ? text : text.mid(lf + 1);
}

QString FromSystem(std::string_view bytes)
{
    return FromUtf8(platform::FromSystem(bytes));
}

std::string ToSystem(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    // The view points into utf8, which must live until the call returns.
    return platform::ToSystem(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

}  // namespace components
