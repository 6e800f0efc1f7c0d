#include "core/AddContent.h"

#include "core/DiskContent.h"
#include "platform/Clock.h"
#include "platform/CodePage.h"

namespace core {

namespace {

// The folder chooser and the file dialog may hand a path with its separator still on; the file
// system's root keeps its only one.
std::string_view WithoutTrailingSlash(std::string_view path)
{
    if (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    return path;
}

bool CurrentHasChildren(CDocumentX& doc)
{
    return doc.Tree().GetItem(doc.currentDir)->firstChild != 0;
}

// Fills record from the disk entry at path; Missing when it cannot be had (the host was told why
// unless the path simply does not exist).
FillResult FillFrom(std::string_view path, CDiscItem& record, host::IHost& host)
{
    record = CDiscItem{};
    const std::string full = FullSourcePath(path);
    if (!record.SetSourcePath(full)) {  // a project file could not hold it
        host.ReportFileError({platform::FileErrorCause::PathTooLong, full, 0}, host::Icon::Warning);
        return FillResult::Missing;
    }
    return FillFromDisk(record, host);
}

constexpr std::uint32_t kShortenedText = 62122;  // "%1 个过长的名称已缩短，以便放入光盘。"

// The status bar says how many names a command had to shorten.
void TellShortened(CDocumentX& doc, std::uint32_t shortened)
{
    if (shortened == 0)
        return;
    const std::string count[] = {std::to_string(shortened)};
    doc.Host().ShowStatus(host::Status::Text, platform::ToSystem(host::MessageText(kShortenedText, count)));
}

// Inserts a record filled from the disk under the current directory, its name made unique first
// when it had to be shortened.
void InsertFromDisk(CDocumentX& doc, CDiscItem& record, bool check, std::uint32_t& shortened)
{
    if (SettleDiskName(doc.Tree(), doc.currentDir, record, record.SourcePath(), doc.Host()))
        ++shortened;
    doc.Tree().Insert(doc.currentDir, record, check);
}

CDiscItem MadeUp(std::string_view name)
{
    CDiscItem record{};
    record.SetName(name);
    const platform::CLocalTime now = platform::LocalNow();
    SetDateTime(record, now.year, now.month, now.day, now.hour, now.minute, now.second);
    return record;
}

// One item under the current directory, asking about its name only when it may have a namesake.
bool InsertChecked(CDocumentX& doc, CDiscItem& record)
{
    doc.Tree().conflictPolicy = 0;
    doc.Tree().Insert(doc.currentDir, record, CurrentHasChildren(doc));
    doc.SetModified();
    return true;
}

// A typed name that cannot name an item is refused with a message naming it.
bool RefusedName(CDocumentX& doc, std::string_view name)
{
    if (IsUsableName(name))
        return false;
    const std::string args[] = {std::string(name)};
    doc.Host().ShowMessage(kUnusableNameText, args, host::Buttons::Ok, host::Icon::Warning, host::Answer::Ok);
    return true;
}

}  // namespace

bool AddDirectory(CDocumentX& doc, std::string_view systemPath)
{
    CDiscItem record;
    if (FillFrom(WithoutTrailingSlash(systemPath), record, doc.Host()) != FillResult::Directory)
        return false;
    doc.Tree().conflictPolicy = 0;
    std::uint32_t shortened = 0;
    InsertFromDisk(doc, record, CurrentHasChildren(doc), shortened);
    doc.SetModified();
    TellShortened(doc, shortened);
    return true;
}

bool AddDirectoryContents(CDocumentX& doc, std::string_view systemPath)
{
    doc.Tree().conflictPolicy = 0;
    const bool check = CurrentHasChildren(doc);
    std::uint32_t shortened = 0;
    if (ScanDirectory(doc.Tree(), doc.currentDir, WithoutTrailingSlash(systemPath), check, &shortened) == 0)
        return false;
    doc.SetModified();
    TellShortened(doc, shortened);
    return true;
}

bool AddFiles(CDocumentX& doc, std::string_view directory, std::span<const std::string> names)
{
    if (names.empty())
        return false;
    std::string folder(directory);
    if (!folder.empty() && folder.back() == '/')
        folder.pop_back();
    // Noted once: the first file added must not make the others ask about each other's names.
    const bool check = CurrentHasChildren(doc);
    doc.Tree().conflictPolicy = 0;
    CDiscItem record;
    std::uint32_t shortened = 0;
    for (const std::string& name : names) {
        std::string path = folder;
        path += '/';
        path += name;
        if (FillFrom(path, record, doc.Host()) != FillResult::Missing)
            InsertFromDisk(doc, record, check, shortened);
    }
    doc.SetModified();
    TellShortened(doc, shortened);
    return true;
}

bool AddDropped(CDocumentX& doc, std::span<const std::string> paths)
{
    if (paths.empty())
        return false;
    CDiscItem record;
    std::uint32_t shortened = 0;
    for (const std::string& path : paths)
        if (FillFrom(path, record, doc.Host()) != FillResult::Missing)
            InsertFromDisk(doc, record, false, shortened);
    doc.SetModified();
    TellShortened(doc, shortened);
    return true;
}

bool AddEmptyDirectory(CDocumentX& doc, std::string_view name)
{
    if (RefusedName(doc, name))
        return false;
    CDiscItem record = MadeUp(name);
    record.dirCounter = 1;
    record.scanState = kRead;
    return InsertChecked(doc, record);
}

bool AddEmptyFile(CDocumentX& doc, std::string_view name, std::uint32_t size)
{
    if (RefusedName(doc, name))
        return false;
    CDiscItem record = MadeUp(name);
    record.size = size;
    return InsertChecked(doc, record);
}

}  // namespace core
