/*
 * Keeps the list of recently used files, newest first, stores it in the registry as File1, File2
 * and so on, and makes its menu texts. Add maintains the order and the capacity, while Load and
 * Save carry the list between sessions. MenuTexts shortens each path through DisplayName, which
 * measures length in characters rather than bytes.
 */
#include "shell/RecentFiles.h"

#include <algorithm>
#include <utility>

#include "platform/CodePage.h"
#include "shell/ShellText.h"

namespace shell {

namespace {

// Counts the bytes that do not continue a UTF-8 sequence, so a Chinese character of three bytes
// counts as one.
std::size_t CharCount(std::string_view utf8)
{
    return static_cast<std::size_t>(std::count_if(utf8.begin(), utf8.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

std::string AppKeySection(std::string_view appKey)
{
    return std::string(appKey) + "\\" + kRecentFileSection;
}

std::string_view WithoutTrailingSlash(std::string_view dir)
{
    // The root "/" keeps its slash, so it does not turn into an empty name.
    while (dir.size() > 1 && dir.back() == '/')
        dir.remove_suffix(1);
    return dir;
}

}  // namespace

void CRecentFileList::Add(std::string_view path)
{
    if (path.empty())
        return;
    // A path already listed moves to the front instead of appearing twice: A, B, C becomes C, A, B
    // when C is added. The comparison is exact, so two spellings of one file are two entries.
    const auto same = std::find(entries.begin(), entries.end(), path);
    if (same != entries.end())
        entries.erase(same);
    entries.insert(entries.begin(), std::string(path));
    if (entries.size() > capacity)
        entries.resize(capacity);
}

void CRecentFileList::Remove(std::size_t index)
{
    if (index < entries.size())
        entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(index));
}

void CRecentFileList::Load(const platform::CRegistry& registry, std::string_view appKey)
{
    entries.clear();
    const std::string key = AppKeySection(appKey);
    // Missing or empty values are skipped and the later ones move up, so a gap in the numbering
    // leaves no blank entry.
    for (std::size_t i = 1; i <= capacity; ++i) {
        const auto value = registry.GetString(platform::Hive::CurrentUser, key, "File" + std::to_string(i));
        if (value && !value->empty())
            entries.push_back(*value);
    }
}

void CRecentFileList::Save(platform::CRegistry& registry, std::string_view appKey) const
{
    // The old key goes first; otherwise a list that has become shorter would leave its former last
    // values behind. An empty list leaves no key at all.
    const std::string key = AppKeySection(appKey);
    (void)registry.DeleteKey(platform::Hive::CurrentUser, key);
    if (entries.empty() || !registry.CreateKey(platform::Hive::CurrentUser, key))
        return;
    for (std::size_t i = 0; i < entries.size(); ++i)
        (void)registry.SetString(platform::Hive::CurrentUser, key, "File" + std::to_string(i + 1), entries[i]);
}

std::vector<std::string> CRecentFileList::MenuTexts(std::string_view currentDirectory) const
{
    std::vector<std::string> out;
    for (std::size_t j = 0; j < entries.size(); ++j) {
        // "&" marks the menu's access key, so a name's own ampersands are doubled.
        // Appended piece by piece: GCC 12 at -O3 warns falsely on a literal + a temporary string.
        std::string text(1, '&');
        // The tenth entry gets the digit 0 and the eleventh 1 again, so the access key stays one
        // character.
        text += std::to_string((j + 1) % 10);
        text.push_back(' ');
        text += Escaped(DisplayName(entries[j], currentDirectory), {{'&', "&&"}});
        out.push_back(std::move(text));
    }
    return out;
}

std::string DisplayName(std::string_view systemPath, std::string_view currentDirectory, std::size_t maxLength)
{
    const std::string path = platform::FromSystem(systemPath);
    const auto slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::string_view dir = slash == std::string::npos ? std::string_view() : std::string_view(path).substr(0, slash == 0 ? 1 : slash);
    if (slash == std::string::npos || WithoutTrailingSlash(dir) == WithoutTrailingSlash(platform::FromSystem(currentDirectory)))
        return name;
    if (CharCount(path) <= maxLength)
        return path;
    // A name that is too long by itself is returned whole, so the result can exceed maxLength.
    if (CharCount(name) > maxLength)
        return name;
    const std::string root = path.starts_with("/") ? "/" : "";
    // Drop directories after the root, nearest to it first, until the rest fits.
    std::string_view rest = std::string_view(path).substr(root.size());
    // For "/home/user/docs/a.xcd" and a limit of 18, "/.../user/docs/a.xcd" has 20 characters and
    // is too long, while "/.../docs/a.xcd" has 15 and is returned. If even the name behind "/.../"
    // does not fit, no slash is left and the bare name is used.
    while (true) {
        const auto next = rest.find('/');
        if (next == std::string_view::npos)
            return name;
        rest.remove_prefix(next + 1);
        std::string candidate = root + ".../" + std::string(rest);
        if (CharCount(candidate) <= maxLength)
            return candidate;
    }
}

}  // namespace shell
