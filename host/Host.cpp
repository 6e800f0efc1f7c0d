/*
 * Turns what an engine reports into the UTF-8 text a host shows. MessageText converts each
 * argument from the system code page and fills it into the numbered string; FileErrorText and most
 * cases of StatusText only choose the string and pass their argument on unconverted, since
 * converting it twice would garble it. Nothing here keeps state.
 */
#include "host/Host.h"

#include "platform/CodePage.h"
#include "res/Strings.h"

namespace host {

namespace {

constexpr std::uint32_t kScanningText = 61266;
constexpr std::uint32_t kWritingDirectoryText = 61267;
constexpr std::uint32_t kWritingFileText = 61268;
constexpr std::uint32_t kProcessingText = 61294;
constexpr std::uint32_t kProcessingDoneText = 61295;

}  // namespace

std::string MessageText(std::uint32_t id, std::span<const std::string> systemArgs)
{
    std::vector<std::string> args;
    args.reserve(systemArgs.size());
    for (const auto& a : systemArgs)
        args.push_back(platform::FromSystem(a));
    return res::FormatText(id, args);
}

std::string FileErrorText(const platform::CFileError& error)
{
    const std::string args[] = {error.path};
    return MessageText(platform::MessageIdOf(error.cause), args);
}

std::string StatusText(Status which, std::string_view systemText)
{
    const std::string args[] = {std::string(systemText)};
    switch (which) {
    case Status::Scanning: return MessageText(kScanningText, args);
    case Status::WritingDirectory: return MessageText(kWritingDirectoryText, args);
    case Status::WritingFile: return MessageText(kWritingFileText, args);
    case Status::Processing:
        return systemText.empty() ? std::string(res::String(kProcessingDoneText)) : MessageText(kProcessingText, args);
    case Status::Text: return platform::FromSystem(systemText);
    }
    // Reached only by a value outside the enumeration, because the switch covers its enumerators
    // and has no default.
    return {};
}

}  // namespace host
