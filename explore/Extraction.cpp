// Extraction of files and directories from the image to the disk.
//
// Everything is made below the chosen folder through directory handles (platform/DirectoryHandle.h),
// one safe name at a time: a name from the image can hold no path (SafeName), and a symbolic link
// already in the folder is refused with its name, never followed, so nothing lands outside the folder.
// Each directory level keeps its handle open while its files are written: one open per entry.

#include <cstring>
#include <unordered_set>
#include <vector>

#include "explore/ExplorerDocument.h"
#include "image/TransferBuffer.h"
#include "platform/CodePage.h"
#include "platform/DirectoryHandle.h"

namespace explore {

namespace {

constexpr std::uint32_t kSector = 2048;
constexpr std::size_t kExtractChunk = 65536;  // whole stored sectors of about this many bytes
constexpr std::uint32_t kDirectoryNotCreatedText = 61347;
constexpr std::uint32_t kExtractingText = 61373;
constexpr std::uint32_t kDamagedText = 61970;
constexpr std::uint32_t kNamesakeText = 61980;

// "name (n).ext": the number goes before the extension, as desktop file managers number their
// copies, so that the file keeps its type. A name whose only dot is its first ("…rc" files) or
// that has none takes the number at its end. A dot is never the second byte of a character in the
// code page, so the cut is always between characters.
std::string NumberedName(std::string_view name, unsigned n)
{
    const std::string number = " (" + std::to_string(n) + ")";
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0)
        return std::string(name) + number;
    return std::string(name.substr(0, dot)) + number + std::string(name.substr(dot));
}

// The names that the entries of one target folder get. The first of several namesakes keeps the
// name; each further one is numbered with the first number that no entry of the folder has or
// gets. Names are compared byte by byte: names that differ only in case are different files on
// this platform's file systems, so both keep their names.
class CFolderNames {
public:
    void Reserve(const std::string& name) { wanted.insert(name); }
    // The name for the next entry wanting name; renamed tells whether it had to be numbered.
    std::string Claim(const std::string& name, bool& renamed)
    {
        renamed = !given.insert(name).second;
        if (!renamed)
            return name;
        for (unsigned n = 2;; ++n) {
            std::string candidate = NumberedName(name, n);
            if (wanted.count(candidate) == 0 && given.insert(candidate).second)
                return candidate;
        }
    }

private:
    std::unordered_set<std::string> wanted;  // every entry's own safe name
    std::unordered_set<std::string> given;
};

}  // namespace

// The work of one extraction command: the document's files into directory handles.
class CExtraction {
public:
    explicit CExtraction(CDocumentE& document) : doc(document) {}

    bool File(std::uint32_t file, platform::IDirectory& folder, const std::string& name);
    // The content of directory into folder; the number of files, or -1 when an error stopped it.
    int Directory(std::uint32_t directory, platform::IDirectory& folder);
    // Each of items into folder under its own name (namesakes numbered), a directory as a folder
    // with its content; the number of files, or -1.
    int Items(std::span<const std::uint32_t> items, platform::IDirectory& folder);

private:
    // False once the extraction's gate was aborted: the extraction is cancelled.
    bool Proceed()
    {
        if (doc.extractGate == nullptr || doc.extractGate->Checkpoint())
            return true;
        doc.extractCancelled = true;
        return false;
    }
    std::string UniqueName(CFolderNames& names, const std::string& safe, const platform::IDirectory& folder);

    CDocumentE& doc;
};

std::string CExtraction::UniqueName(CFolderNames& names, const std::string& safe, const platform::IDirectory& folder)
{
    bool renamed = false;
    std::string name = names.Claim(safe, renamed);
    if (renamed) {
        const std::string args[] = {folder.Path() + safe, folder.Path() + name};
        doc.host.ShowMessage(kNamesakeText, args, host::Buttons::Ok, host::Icon::Warning, host::Answer::Ok);
    }
    return name;
}

int CExtraction::Items(std::span<const std::uint32_t> items, platform::IDirectory& folder)
{
    CFolderNames names;
    std::vector<std::string> safeNames;
    safeNames.reserve(items.size());
    for (const std::uint32_t e : items)
        names.Reserve(safeNames.emplace_back(CDocumentE::SafeName(doc.tree.GetItem(e)->Name())));
    int count = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (!Proceed())
            return -1;
        const std::uint32_t e = items[i];
        const std::string name = UniqueName(names, safeNames[i], folder);
        if (!doc.tree.GetItem(e)->IsDirectory()) {
            if (!File(e, folder, name))
                return -1;
            ++count;
            continue;
        }
        platform::CFileError error;
        const auto sub = folder.CreateDirectory(name, error);
        if (!sub) {
            // A link in the way says what it is; anything else is the folder that could not be made.
            if (error.cause == platform::FileErrorCause::SymbolicLink) {
                doc.host.ReportFileError(error, host::Icon::Error);
            } else {
                const std::string args[] = {folder.Path() + name};
                doc.host.ShowMessage(kDirectoryNotCreatedText, args, host::Buttons::Ok, host::Icon::Error, host::Answer::Ok);
            }
            return -1;
        }
        const int inner = Directory(e, *sub);
        if (inner < 0)
            return -1;
        count += inner;
    }
    return count;
}

int CExtraction::Directory(std::uint32_t directory, platform::IDirectory& folder)
{
    std::vector<std::uint32_t> children;
    for (std::uint32_t c = doc.tree.GetItem(directory)->firstChild; c != 0; c = doc.tree.GetItem(c)->nextSibling)
        children.push_back(c);
    return Items(children, folder);
}

bool CExtraction::File(std::uint32_t file, platform::IDirectory& folder, const std::string& name)
{
    const core::CDiscItem& item = *doc.tree.GetItem(file);
    const core::CExplorerFields& f = doc.tree.Fields(file);
    std::uint64_t left = f.priorSize != 0 ? f.priorSize : item.size;  // the image still holds the old data
    doc.ShowStatusText(kExtractingText, folder.Path() + name);
    if (doc.extractProgress)
        doc.extractProgress(folder.Path() + name, 0);
    if (left != 0 && item.extent < 16) {
        doc.ReportDamage(kDamagedText);
        return false;
    }
    platform::CFileError error;
    auto output = folder.CreateFile(name, error);
    if (!output) {
        doc.host.ReportFileError(error, host::Icon::Error);
        return false;
    }
    const std::uint32_t sectorSize = doc.sectorSize;
    const std::size_t chunk = sectorSize * (kExtractChunk / sectorSize);
    std::uint64_t at = left != 0 ? doc.StoredOffset(item.extent) : 0;
    std::uint64_t written = 0;
    std::uint8_t* buffer = image::AcquireTransferBuffer();
    while (left > 0) {
        const std::uint64_t span = (left + kSector - 1) / kSector * sectorSize;
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(chunk, span));
        std::size_t got = 0;
        if (!doc.engine->ReadFileAt(at, {buffer, want}, got, error)) {
            error.path = doc.imagePath;
            doc.host.ReportFileError(error, host::Icon::Error);
            return false;
        }
        std::size_t user = got;
        if (sectorSize != kSector) {  // raw sectors: their data bytes, one after another
            user = got / sectorSize * kSector;
            for (std::size_t i = 0; i < got / sectorSize; ++i)
                std::memmove(buffer + i * kSector, buffer + i * sectorSize + doc.userDataOffset, kSector);
        }
        if (user == 0) {  // the image ends before the file's data do
            doc.ReportDamage(kDamagedText);
            return false;
        }
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, user));
        if (!output->WriteAt(written, {buffer, n}, error)) {
            doc.host.ReportFileError(error, host::Icon::Error);
            return false;
        }
        written += n;
        left -= n;
        at += got;
        if (doc.extractProgress)
            doc.extractProgress(folder.Path() + name, written);
        if (left > 0 && !Proceed()) {
            // Cancelled half-way: the partial file goes, so that every file left is whole.
            output.reset();
            if (!folder.RemoveFile(name, error))
                doc.host.ReportFileError(error, host::Icon::Warning);
            return false;
        }
    }
    if (!output->Close(error)) {
        doc.host.ReportFileError(error, host::Icon::Error);
        return false;
    }
    const auto& d = item.dateTime;
    if (!folder.SetFileTime(name, {d[0] + 1900, d[1], d[2], d[3], d[4], d[5]}, error))
        doc.host.ReportFileError(error, host::Icon::Warning);
    return true;
}

// ---- the document's operations --------------------------------------------------------------

std::string CDocumentE::SafeName(std::string_view name)
{
    if (name.empty() || name == ".")
        return "_";
    if (name == "..")
        return "__";
    std::string safe(name);
    // Whole characters by the code page's rules: a "\" byte may be the second half of a
    // double-byte character and stays, but a byte that forms no character with the one before it
    // is a character of its own, so a "/" after a lone lead byte is replaced like any other.
    for (std::size_t i = 0; i < safe.size();) {
        const std::size_t length = platform::CharLengthAt(safe, i);
        if (length == 1 && (safe[i] == '/' || safe[i] == '\\' || safe[i] == '\0'))
            safe[i] = '_';
        i += length;
    }
    // A path component that begins with the raw-name marker stands for the disk bytes after it
    // (NativePath), so "\xFF.." would be ".." on the disk; the marker is no character of the code
    // page, so an image's name never needs it.
    if (safe.front() == platform::kRawNameMarker)
        safe.front() = '_';
    return safe;
}

namespace {

// The target folder's handle; null when it cannot be opened (told).
std::unique_ptr<platform::IDirectory> OpenFolder(host::IHost& host, std::string_view folder)
{
    platform::CFileError error;
    auto handle = platform::FileSystem().OpenDirectory(folder, error);
    if (!handle)
        host.ReportFileError(error, host::Icon::Error);
    return handle;
}

}  // namespace

bool CDocumentE::ExtractFile(std::uint32_t file, std::string_view folder)
{
    extractCancelled = false;
    const auto handle = OpenFolder(host, folder);
    return handle && CExtraction(*this).File(file, *handle, SafeName(tree.GetItem(file)->Name()));
}

int CDocumentE::ExtractDirectory(std::uint32_t directory, std::string_view folder)
{
    extractCancelled = false;
    const auto handle = OpenFolder(host, folder);
    return handle ? CExtraction(*this).Directory(directory, *handle) : -1;
}

int CDocumentE::ExtractItems(std::span<const std::uint32_t> items, std::string_view folder)
{
    extractCancelled = false;
    const auto handle = OpenFolder(host, folder);
    return handle ? CExtraction(*this).Items(items, *handle) : -1;
}

}  // namespace explore
