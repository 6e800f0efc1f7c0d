// Extraction of files and directories from the image to the disk.
//
// Everything is made below the chosen folder through directory handles (platform/DirectoryHandle.h),
// one safe name at a time: a name from the image can hold no path (SafeName), and a symbolic link
// already in the folder is refused with its name, never followed, so nothing lands outside the folder.
// Each directory level keeps its handle open while its files are written: one open per entry.
// Small files are written on a few threads at once (ExtractionQueue.h); what is told stays in the
// order of the tree, on the caller's thread.

#include <algorithm>
#include <cstring>
#include <mutex>
#include <thread>
#include <unordered_set>
#include <vector>

#include "explore/ExplorerDocument.h"
#include "explore/ExtractionQueue.h"
#include "image/Iso9660.h"
#include "image/TransferBuffer.h"
#include "platform/CodePage.h"
#include "platform/DirectoryHandle.h"

namespace explore {

namespace {

constexpr std::uint32_t kSector = image::kSectorBytes;
constexpr std::size_t kExtractChunk = 65536;  // whole stored sectors of about this many bytes
constexpr std::uint32_t kDirectoryNotCreatedText = 61347;
constexpr std::uint32_t kExtractingText = 61373;
constexpr std::uint32_t kDamagedText = 61970;
constexpr std::uint32_t kNamesakeText = 61980;
// Writer threads of one extraction: creating files is mostly the file system's work, which runs
// in parallel on a local disk; past about this many threads the threads mostly wait for each
// other's directory locks (measured on ext4: 2, 3, 4, 6, 8 threads took 629, 519, 484, 494 and
// 545 ms for 20,000 files; writing them all on the walking thread took 861 ms).
constexpr unsigned kWriterThreads = 4;

// A directory handle, shared by the walk and the queued files that are written into it.
using Folder = std::shared_ptr<platform::IDirectory>;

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

// The work of one extraction command: the document's files into directory handles. The walk,
// the names, the directories and every message stay on the caller's thread; files that one read of
// the image covers go to a queue of writer threads when the target allows it (ExtractionQueue.h).
class CExtraction {
public:
    CExtraction(CDocumentE& document, bool parallel) : doc(document), useThreads(parallel) {}

    bool File(std::uint32_t file, const Folder& folder, const std::string& name);
    // The content of directory into folder; the number of files, or -1 when an error stopped it.
    int Directory(std::uint32_t directory, const Folder& folder);
    // Each of items into folder under its own name (namesakes numbered), a directory as a folder
    // with its content; the number of files, or -1.
    int Items(std::span<const std::uint32_t> items, const Folder& folder);
    // count, or -1 when a file still being written fails: every queued file is finished and told.
    int Finish(int count) { return Settle(true) && count >= 0 ? count : -1; }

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
    // Writes the job's file; between chunks the gate is passed when onCaller (a worker's files take
    // one chunk). Thread-safe: it reads the image and reports progress, and tells nothing.
    CFileOutcome Write(const CFileJob& job, std::span<std::uint8_t> buffer, bool onCaller);
    // Tells what became of a file; false when the extraction stops there.
    bool Tell(const CFileOutcome& outcome);
    // Tells the outcomes of the queued files finished so far (with all: of every queued file);
    // false once one of them stopped the extraction, after which nothing more is told.
    bool Settle(bool all);
    void Progress(const std::string& path, std::uint64_t written)
    {
        if (!doc.extractProgress)
            return;
        std::lock_guard lock(progressMutex);
        doc.extractProgress(path, written);
    }
    std::size_t Chunk() const { return doc.geometry.sectorSize * (kExtractChunk / doc.geometry.sectorSize); }

    CDocumentE& doc;
    bool useThreads;
    bool stopped = false;
    std::mutex progressMutex;  // one progress report at a time, from whichever thread
    std::unique_ptr<CExtractionQueue> queue;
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

int CExtraction::Items(std::span<const std::uint32_t> items, const Folder& folder)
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
        const std::string name = UniqueName(names, safeNames[i], *folder);
        if (!doc.tree.GetItem(e)->IsDirectory()) {
            if (!File(e, folder, name))
                return -1;
            ++count;
            continue;
        }
        platform::CFileError error;
        const Folder sub = folder->CreateDirectory(name, error);
        if (!sub) {
            if (!Settle(true))  // a file before it failed: the walk would not have come here
                return -1;
            // A link in the way says what it is; anything else is the folder that could not be made.
            if (error.cause == platform::FileErrorCause::SymbolicLink) {
                doc.host.ReportFileError(error, host::Icon::Error);
            } else {
                const std::string args[] = {folder->Path() + name};
                doc.host.ShowMessage(kDirectoryNotCreatedText, args, host::Buttons::Ok, host::Icon::Error, host::Answer::Ok);
            }
            return -1;
        }
        const int inner = Directory(e, sub);
        if (inner < 0)
            return -1;
        count += inner;
    }
    return count;
}

int CExtraction::Directory(std::uint32_t directory, const Folder& folder)
{
    std::vector<std::uint32_t> children;
    for (std::uint32_t c = doc.tree.GetItem(directory)->firstChild; c != 0; c = doc.tree.GetItem(c)->nextSibling)
        children.push_back(c);
    return Items(children, folder);
}

bool CExtraction::File(std::uint32_t file, const Folder& folder, const std::string& name)
{
    const core::CDiscItem& item = *doc.tree.GetItem(file);
    const core::CExplorerFields& f = doc.tree.Fields(file);
    const std::uint64_t size = f.priorSize != 0 ? f.priorSize : item.size;  // the image still holds the old data
    doc.ShowStatusText(kExtractingText, folder->Path() + name);
    Progress(folder->Path() + name, 0);
    if (size != 0 && item.extent < 16) {
        if (Settle(true))
            doc.ReportDamage(kDamagedText);
        return false;
    }
    const auto& d = item.dateTime;
    CFileJob job{folder, name, size != 0 ? doc.geometry.StoredOffset(item.extent) : 0, size, {d[0] + 1900, d[1], d[2], d[3], d[4], d[5]}};
    // A file of one chunk has no point to stop at inside it, so it may go to a writer thread
    // without changing where a cancel can land; larger files are written here, after the files
    // before them, so that a cancel removes just the one file being written.
    const std::uint64_t stored = std::uint64_t(image::SectorsFor(size)) * doc.geometry.sectorSize;
    if (useThreads && stored <= Chunk() && folder->ThreadSafe()) {
        if (!queue) {
            const unsigned threads = std::min(kWriterThreads, std::max(1u, std::thread::hardware_concurrency()));
            queue = std::make_unique<CExtractionQueue>(threads, Chunk(), doc.extractGate,
                                                       [this](const CFileJob& j, std::span<std::uint8_t> buffer) {
                                                           return Write(j, buffer, false);
                                                       });
        }
        queue->Add(std::move(job));
        return Settle(false);
    }
    if (!Settle(true))
        return false;
    return Tell(Write(job, {image::AcquireTransferBuffer(), Chunk()}, true));
}

CFileOutcome CExtraction::Write(const CFileJob& job, std::span<std::uint8_t> buffer, bool onCaller)
{
    CFileOutcome outcome;
    auto fail = [&outcome](platform::CFileError error) {
        outcome.told.emplace_back(std::move(error), host::Icon::Error);
        outcome.end = CFileOutcome::End::Failed;
        return outcome;
    };
    platform::CFileError error;
    auto output = job.folder->CreateFile(job.name, error);
    if (!output)
        return fail(error);
    const std::string path = job.folder->Path() + job.name;
    const std::uint32_t sectorSize = doc.geometry.sectorSize;
    std::uint64_t left = job.size;
    std::uint64_t at = job.at;
    std::uint64_t written = 0;
    std::uint8_t* const data = buffer.data();
    while (left > 0) {
        const std::uint64_t span = std::uint64_t(image::SectorsFor(left)) * sectorSize;
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), span));
        std::size_t got = 0;
        if (!doc.engine->ReadFileAt(at, {data, want}, got, error)) {
            error.path = doc.imagePath;
            return fail(error);
        }
        std::size_t user = got;
        if (sectorSize != kSector) {  // raw sectors: their data bytes, one after another
            user = got / sectorSize * kSector;
            for (std::size_t i = 0; i < got / sectorSize; ++i)
                std::memmove(data + i * kSector, data + i * sectorSize + doc.geometry.userDataOffset, kSector);
        }
        if (user == 0) {  // the image ends before the file's data do
            outcome.end = CFileOutcome::End::Damaged;
            return outcome;
        }
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, user));
        if (!output->WriteAt(written, {data, n}, error))
            return fail(error);
        written += n;
        left -= n;
        at += got;
        Progress(path, written);
        if (left > 0 && onCaller && !Proceed()) {
            // Cancelled half-way: the partial file goes, so that every file left is whole.
            output.reset();
            if (!job.folder->RemoveFile(job.name, error))
                outcome.told.emplace_back(error, host::Icon::Warning);
            outcome.end = CFileOutcome::End::Cancelled;
            return outcome;
        }
    }
    if (!output->Close(error))
        return fail(error);
    if (!job.folder->SetFileTime(job.name, job.time, error))
        outcome.told.emplace_back(error, host::Icon::Warning);
    return outcome;
}

bool CExtraction::Tell(const CFileOutcome& outcome)
{
    for (const auto& [error, icon] : outcome.told)
        doc.host.ReportFileError(error, icon);
    switch (outcome.end) {
    case CFileOutcome::End::Written:
        return true;
    case CFileOutcome::End::Damaged:
        doc.ReportDamage(kDamagedText);
        return false;
    case CFileOutcome::End::Skipped:  // only ever after an abort or a failure told before it
        doc.extractCancelled = true;
        return false;
    case CFileOutcome::End::Failed:
    case CFileOutcome::End::Cancelled:
        return false;
    }
    return false;
}

bool CExtraction::Settle(bool all)
{
    if (queue)
        queue->TakeFinished(all, [this](const CFileOutcome& outcome) { stopped = stopped || !Tell(outcome); });
    return !stopped;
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
Folder OpenFolder(host::IHost& host, std::string_view folder)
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
    return handle && CExtraction(*this, false).File(file, handle, SafeName(tree.GetItem(file)->Name()));
}

int CDocumentE::ExtractDirectory(std::uint32_t directory, std::string_view folder)
{
    extractCancelled = false;
    const auto handle = OpenFolder(host, folder);
    if (!handle)
        return -1;
    CExtraction extraction(*this, true);
    return extraction.Finish(extraction.Directory(directory, handle));
}

int CDocumentE::ExtractItems(std::span<const std::uint32_t> items, std::string_view folder)
{
    extractCancelled = false;
    const auto handle = OpenFolder(host, folder);
    if (!handle)
        return -1;
    CExtraction extraction(*this, true);
    return extraction.Finish(extraction.Items(items, handle));
}

}  // namespace explore
