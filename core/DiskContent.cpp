#include "core/DiskContent.h"

#include <algorithm>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/CodePage.h"
#include "platform/DirectoryList.h"

namespace core {

namespace {

void Probe(const platform::CDirEntry& entry, CDiscItem& record)
{
    if (entry.isDirectory && platform::HasSubdirectory(entry.fullPath))
        record.scanState = kUnreadWithSubdirs;
}

// The name an entry's record takes (see MakeRecord).
std::string_view StoredName(const platform::CDirEntry& entry)
{
    const std::string_view name = entry.name;
    return name.substr(0, platform::CharBoundaryPrefix(name, kNameField - 1));
}

bool MayRepeat(const platform::CDirEntry& entry)
{
    return entry.rawName || entry.name.size() >= kNameField;
}

}  // namespace

std::vector<bool> RepeatedNames(const std::vector<platform::CDirEntry>& entries)
{
    if (std::none_of(entries.begin(), entries.end(), MayRepeat))
        return {};
    // Plain names are unique on the disk and keep theirs; a stand-in or cut name that one of them
    // or an earlier such name already shows is the one asked about.
    std::unordered_set<std::string_view> shown;
    for (const auto& entry : entries)
        if (!MayRepeat(entry))
            shown.insert(entry.name);
    std::vector<bool> repeated(entries.size(), false);
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (MayRepeat(entries[i]) && !shown.insert(StoredName(entries[i])).second)
            repeated[i] = true;
    return repeated;
}

FillResult FillFromDisk(CDiscItem& record, host::IHost& host)
{
    platform::CDirEntry entry;
    platform::CFileError error;
    if (!platform::GetEntry(record.SourcePath(), entry, error))
        return FillResult::Missing;
    CDiscItem made;
    if (const auto refused = MakeRecord(entry, made)) {
        host.ReportFileError(refused, host::Icon::Warning);
        return FillResult::Missing;
    }
    Probe(entry, made);
    record = made;
    return record.dirCounter != 0 ? FillResult::Directory : FillResult::File;
}

std::uint32_t ScanDirectory(CDiscTree& tree, std::uint32_t index, std::string_view path, bool checkConflicts)
{
    tree.GetItem(index)->scanState = kRead;
    std::vector<platform::CDirEntry> entries;
    platform::CFileError error;
    if (!platform::ListDirectory(path, [&](const platform::CDirEntry& e) { return entries.push_back(e), true; }, error))
        return 0;
    std::uint32_t count = 0;
    std::vector<std::uint32_t> added;
    std::vector<CDiscItem> namesakes;  // inserted with the conflict check once the others are in
    const std::vector<bool> repeated = RepeatedNames(entries);
    CDiscItem record;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto& entry = entries[i];
        if (const auto refused = MakeRecord(entry, record)) {
            tree.Host().ReportFileError(refused, host::Icon::Warning);
            continue;
        }
        Probe(entry, record);
        ++count;
        if (checkConflicts) {
            tree.Insert(index, record, true);
        } else if (!repeated.empty() && repeated[i]) {
            namesakes.push_back(record);
        } else if (const std::uint32_t child = tree.AddUnlinked(index, record)) {
            added.push_back(child);
        } else {
            break;
        }
    }
    tree.LinkChildren(index, added);
    for (auto& namesake : namesakes)
        tree.Insert(index, namesake, true);
    return count;
}

}  // namespace core
