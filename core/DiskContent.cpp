/*
 * Turns disk entries into tree records and settles the names they get there. ScanDirectory lists a
 * directory, lets CListingNames work out the names of the whole listing first, then makes, probes
 * and adds a record for each entry. FillFromDisk and SettleDiskName do these two jobs for a single
 * path: the first fills the record, the second shortens its name where needed. The naming code
 * checks candidates against a set of folded names, so a name counts as taken whatever the case of
 * its ASCII letters.
 */
#include "core/DiskContent.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/CodePage.h"
#include "platform/DirectoryList.h"

namespace core {

namespace {

// The state is set only when a subdirectory is found; otherwise the record keeps what MakeRecord
// gave it. Files skip the disk lookup.
void Probe(const platform::CDirEntry& entry, CDiscItem& record)
{
    if (entry.isDirectory && platform::HasSubdirectory(entry.fullPath))
        record.scanState = kUnreadWithSubdirs;
}

// Names compare equal when they match after folding A-Z: the key of a name in a set.
std::string Folded(std::string_view name)
{
    std::string key(name);
    // Independent of the locale: "Readme.TXT" and "README.txt" both give "readme.txt", while bytes
    // outside A-Z must match exactly.
    for (char& c : key)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return key;
}

// A name of exactly kNameField bytes is already long, the same limit that SettleDiskName applies.
// Raw names are left out because CListingNames checks them for repeats instead of numbering them.
bool IsLong(const platform::CDirEntry& entry)
{
    return !entry.rawName && entry.name.size() >= kNameField;
}

// The disk name of a path's last component (system code page), as the tree shows it.
std::string LastComponentName(std::string_view path)
{
    const std::size_t slash = path.rfind('/');
    return platform::NameOfComponent(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// The first of the shortened name and its numbered forms that taken does not hold, added to it.
std::string UniqueShortName(std::string_view diskName, std::unordered_set<std::string>& taken)
{
    std::string name = ShortenedName(diskName);
    // The insert both tests and reserves a name, so later calls with the same set see the names
    // handed out before. When the shortened name is taken, n = 1, 2 and so on are tried until an
    // insert succeeds.
    for (unsigned n = 1; !taken.insert(Folded(name)).second; ++n)
        name = NumberedName(diskName, n);
    return name;
}

void AddChildNames(const CDiscTree& tree, std::uint32_t parent, std::unordered_set<std::string>& taken)
{
    // Slot 0 is the root, which is no directory's child, so a link of 0 ends the chain.
    for (std::uint32_t c = tree.GetItem(parent)->firstChild; c != 0; c = tree.GetItem(c)->nextSibling)
        taken.insert(Folded(tree.GetItem(c)->Name()));
}

}  // namespace

std::string FullSourcePath(std::string_view path)
{
    if (path.empty())
        return {};
    std::string joined;
    if (path.front() != '/') {
        std::error_code failed;
        const std::filesystem::path current = std::filesystem::current_path(failed);
        if (failed || current.native().empty() || current.native().front() != '/')
            return std::string(path);
        joined = platform::SystemPath(current.native());
        joined += '/';
        joined += path;
        // From here path and the parts cut from it view joined, which must not change until full
        // is built. A working directory of "/" gives "//" in joined; the empty component is
        // dropped below.
        path = joined;
    }
    // The code page's characters never hold a "/" or a "." byte, so components split by bytes.
    std::vector<std::string_view> parts;
    for (std::size_t start = 0; start < path.size();) {
        // The last component may have no slash after it: find then gives npos, which min cuts to
        // the length.
        const std::size_t end = std::min(path.find('/', start), path.size());
        const std::string_view part = path.substr(start, end - start);
        start = end + 1;
        // At the root ".." has nothing to remove and is ignored: "/../a/./b/../c" gives "/a/c".
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
    }
    if (parts.empty())
        return "/";
    std::string full;
    full.reserve(path.size());
    for (const std::string_view part : parts) {
        full += '/';
        full += part;
    }
    return full;
}

// The order decides who keeps a name: ordinary entries first, then the children already in the
// tree, then the long names, which are numbered around both. Raw names come last, so in a clash
// the raw entry is marked and the long one keeps its name. The listing is held by reference: it
// must outlive this object and keep its order, as Settle uses the same indices.
CListingNames::CListingNames(const CDiscTree& tree, std::uint32_t parent, const std::vector<platform::CDirEntry>& entries)
    : listing(entries)
{
    const bool anyLong = std::any_of(entries.begin(), entries.end(), IsLong);
    const bool anyRaw = std::any_of(entries.begin(), entries.end(), [](const auto& e) { return e.rawName; });
    if (!anyLong && !anyRaw)
        return;  // as almost always: nothing to settle
    std::unordered_set<std::string> taken;
    for (const auto& entry : entries)
        if (!entry.rawName && !IsLong(entry))
            taken.insert(Folded(entry.name));
    AddChildNames(tree, parent, taken);
    // A filled names vector also tells Settle that there is something to settle.
    names.resize(entries.size());
    repeated.assign(entries.size(), false);
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (IsLong(entries[i]))
            names[i] = UniqueShortName(entries[i].name, taken);
    // Of two raw entries that show the same free name, the first reserves it and stays unmarked;
    // the second is marked.
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].rawName)
            repeated[i] = !taken.insert(Folded(ShortenedName(entries[i].name))).second;
}

// Call it once for an entry: a second call for a long name would count it and tell the host again.
bool CListingNames::Settle(std::size_t i, CDiscItem& record, host::IHost& host)
{
    if (names.empty())
        return false;
    if (!names[i].empty()) {
        record.SetName(names[i]);
        ++shortened;
        host.NameShortened(listing[i].fullPath, names[i]);
    }
    return repeated[i];
}

bool SettleDiskName(const CDiscTree& tree, std::uint32_t parent, CDiscItem& record, std::string_view sourcePath,
                    host::IHost& host)
{
    if (sourcePath.empty())
        return false;
    const std::string diskName = LastComponentName(sourcePath);
    if (diskName.size() < kNameField)
        return false;
    std::unordered_set<std::string> taken;
    AddChildNames(tree, parent, taken);
    const std::string name = UniqueShortName(diskName, taken);
    record.SetName(name);
    host.NameShortened(sourcePath, name);
    return true;
}

std::string FullName(const CDiscTree& tree, std::uint32_t index)
{
    const std::string_view path = tree.SourcePathOf(index);
    const std::string_view name = tree.GetItem(index)->Name();
    if (path.empty())
        return std::string(name);
    std::string diskName = LastComponentName(path);
    return IsShortenedFrom(name, diskName) ? diskName : std::string(name);
}

FillResult FillFromDisk(CDiscItem& record, host::IHost& host)
{
    platform::CDirEntry entry;
    platform::CFileError error;
    if (!platform::GetEntry(FullSourcePath(record.SourcePath()), entry, error))
        return FillResult::Missing;
    // Built apart from record, which therefore stays unchanged when the entry is refused.
    CDiscItem made;
    if (const auto refused = MakeRecord(entry, made)) {
        host.ReportFileError(refused, host::Icon::Warning);
        return FillResult::Missing;
    }
    Probe(entry, made);
    record = made;
    return record.dirCounter != 0 ? FillResult::Directory : FillResult::File;
}

std::uint32_t ScanDirectory(CDiscTree& tree, std::uint32_t index, std::string_view path, bool checkConflicts,
                            std::uint32_t* shortened)
{
    // Set before the listing, so a directory that cannot be listed also counts as read.
    tree.GetItem(index)->scanState = kRead;
    std::vector<platform::CDirEntry> entries;
    platform::CFileError error;
    if (!platform::ListDirectory(FullSourcePath(path), [&](const platform::CDirEntry& e) { return entries.push_back(e), true; }, error))
        return 0;
    std::uint32_t count = 0;
    std::vector<std::uint32_t> added;
    // Inserted with the conflict check once the others are in; each with its long source path, if any.
    std::vector<std::pair<CDiscItem, std::string>> namesakes;
    // Built before any insertion, so the child names it reserves are those present before this
    // scan.
    CListingNames names(tree, index, entries);
    CDiscItem record;
    std::string longSource;
    const CRecordOptions options{.longSource = tree.keepsLongPaths ? &longSource : nullptr};
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto& entry = entries[i];
        if (const auto refused = MakeRecord(entry, record, options)) {
            tree.Host().ReportFileError(refused, host::Icon::Warning);
            // A refused entry is neither counted nor settled, so no shortening is reported for it.
            continue;
        }
        Probe(entry, record);
        ++count;
        const bool repeated = names.Settle(i, record, tree.Host());
        if (checkConflicts) {
            if (const std::uint32_t child = tree.Insert(index, record, true))
                tree.SetLongSourcePath(child, longSource);
        } else if (repeated) {
            namesakes.emplace_back(record, longSource);
        } else if (const std::uint32_t child = tree.AddUnlinked(index, record)) {
            added.push_back(child);
            tree.SetLongSourcePath(child, longSource);
        } else {
            // No child was added: the rest of the listing is dropped, but the children added so
            // far are still linked below.
            break;
        }
    }
    // Must come before the namesakes, whose conflict check has to find these children under the
    // directory.
    tree.LinkChildren(index, added);
    for (auto& [namesake, longPath] : namesakes)
        if (const std::uint32_t child = tree.Insert(index, namesake, true))
            tree.SetLongSourcePath(child, std::move(longPath));
    if (shortened)
        *shortened = names.Shortened();
    return count;
}

}  // namespace core
