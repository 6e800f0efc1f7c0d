#pragma once
// Texts of the string table and of the dialogs' captions as Qt strings, and the system code page's
// bytes (names, paths, labels as the documents hold them) as Qt strings and back.

#include <QString>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace components {

// String id of the string table.
QString Text(std::uint32_t id);
// String id with its places filled: "%1".. or the printf-style "%s"/"%d" (see res::FormatText).
QString Text(std::uint32_t id, std::span<const std::string> utf8Args);
// The caption of control in dialog (0: the dialog's title).
QString Caption(int dialog, int control);
// The index-th unnumbered label of dialog (see res::UnnumberedCaptions), or empty past the last.
QString UnnumberedCaption(int dialog, std::size_t index);
// The part of a command's prompt string before its line feed (the status bar's prompt) and after
// it (the toolbar tooltip; the prompt itself when there is no line feed).
QString PromptOf(std::uint32_t command);
QString TooltipOf(std::uint32_t command);

// UTF-8 bytes (the string and caption tables, the engines' texts for people) as a Qt string.
QString FromUtf8(std::string_view text);

// System code page bytes <-> Qt strings.
QString FromSystem(std::string_view bytes);
std::string ToSystem(const QString& text);

}  // namespace components
