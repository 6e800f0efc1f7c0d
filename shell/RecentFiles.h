#pragma once
// The recently used documents of the File menu: newest first, at most four, kept under the
// application's key as "Recent File List\File1".."File4".

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Registry.h"

namespace shell {

inline constexpr const char* kRecentFileSection = "Recent File List";
inline constexpr std::size_t kRecentFileCount = 4;
inline constexpr std::size_t kRecentNameLength = 30;  // longest display text of an entry, in characters

class CRecentFileList {
public:
    explicit CRecentFileList(std::size_t size = kRecentFileCount) : capacity(size) {}

    // path (system code page) becomes the newest entry; an equal entry moves to the front instead
    // of appearing twice. Names are compared exactly: this platform's file names keep their case.
    void Add(std::string_view path);
    void Remove(std::size_t index);
    const std::vector<std::string>& Entries() const { return entries; }

    // Reads File1.. under appKey's "Recent File List" (HKEY_CURRENT_USER); missing or empty
    // values are skipped.
    void Load(const platform::CRegistry& registry, std::string_view appKey);
    // Replaces that key's values by the entries.
    void Save(platform::CRegistry& registry, std::string_view appKey) const;

    // The File menu's texts (UTF-8): "&1 name", "&2 name", ... where name is DisplayName of the
    // entry relative to currentDirectory with every "&" doubled.
    std::vector<std::string> MenuTexts(std::string_view currentDirectory) const;

private:
    std::size_t capacity;
    std::vector<std::string> entries;
};

// The name the menu shows for path (system code page) in UTF-8: the file name alone when the file
// lies in currentDirectory, else the path shortened to maxLength characters by putting "..." for
// directories after the root, always keeping the file name ("/.../games/demo.XCD"); a file name
// that is itself too long stands alone.
std::string DisplayName(std::string_view path, std::string_view currentDirectory, std::size_t maxLength = kRecentNameLength);

}  // namespace shell
