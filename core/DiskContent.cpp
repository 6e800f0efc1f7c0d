#include "core/DiskContent.h"

#include <string>
#include <vector>

#include "platform/DirectoryList.h"

namespace core {

namespace {

void Probe(const platform::CDirEntry& entry, CDiscItem& record)
{
    if (entry.isDirectory && platform::HasSubdirectory(entry.fullPath))
        record.scanState = kUnreadWithSubdirs;
}

}  // namespace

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
    CDiscItem record;
    for (const auto& entry : entries) {
        if (const auto refused = MakeRecord(entry, record)) {
            tree.Host().ReportFileError(refused, host::Icon::Warning);
            continue;
        }
        Probe(entry, record);
        ++count;
        if (checkConflicts) {
            tree.Insert(index, record, true);
        } else if (const std::uint32_t child = tree.AddUnlinked(index, record)) {
            added.push_back(child);
        } else {
            break;
        }
    }
    tree.LinkChildren(index, added);
    return count;
}

}  // namespace core
