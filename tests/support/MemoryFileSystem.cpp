/*
 * Keeps files as shared nodes in a map from path to bytes. An open file object holds its own
 * reference to its node, so the map entry can go away or move while the object goes on working
 * with the same bytes. One mutex in the file system guards the map, the nodes' bytes, their
 * written ranges and their exclusive counts; the public operations take it, and the helpers they
 * call expect it to be held already. File objects refer back to the file system for that mutex and
 * the fault knobs, so they must be destroyed before it.
 */
#include "tests/support/MemoryFileSystem.h"

#include <algorithm>
#include <cerrno>
#include <iterator>

using platform::CFileError;
using platform::FileErrorCause;

namespace {

CFileError Failure(FileErrorCause cause, const std::string& path)
{
    return CFileError{cause, path, 0};
}

// Ranges are half-open, so touching is not overlapping. With {0->4}, a write of 4..8 compares 4 >
// 4 and passes, while 3..8 compares 4 > 3 and overlaps. Looking at the last range that starts
// before end is enough: the ranges are disjoint, so earlier ones end sooner.
bool Overlaps(const std::map<std::uint64_t, std::uint64_t>& ranges, std::uint64_t start, std::uint64_t end)
{
    auto next = ranges.lower_bound(end);  // first range starting at or after end cannot overlap
    if (next == ranges.begin())
        return false;
    return std::prev(next)->second > start;
}

// Merges the new range with those it overlaps or touches, which keeps the map disjoint as Overlaps
// needs. With {0->4, 6->8}, adding 4..6 first absorbs 0->4, whose end reaches 4, and then 6->8,
// whose start is not past 6, leaving {0->8}.
void AddRange(std::map<std::uint64_t, std::uint64_t>& ranges, std::uint64_t start, std::uint64_t end)
{
    auto it = ranges.upper_bound(start);
    // upper_bound steps past a range that begins exactly at start, so that one is absorbed here
    // too. Otherwise the emplace at the end would find the key taken and lose the new end.
    if (it != ranges.begin() && std::prev(it)->second >= start) {
        --it;
        start = it->first;
        end = std::max(end, it->second);
        it = ranges.erase(it);
    }
    while (it != ranges.end() && it->first <= end) {
        end = std::max(end, it->second);
        it = ranges.erase(it);
    }
    ranges.emplace(start, end);
}

// Forgets marks at or past length, so that bytes cut off and written again do not count as
// overwrites. Cutting {0->4, 6->10} to 8 leaves {0->4, 6->8}; cutting it to 5 leaves {0->4}. A
// greater length changes nothing.
void TrimRanges(std::map<std::uint64_t, std::uint64_t>& ranges, std::uint64_t length)
{
    ranges.erase(ranges.lower_bound(length), ranges.end());
    if (!ranges.empty() && ranges.rbegin()->second > length)
        ranges.rbegin()->second = length;
}

}  // namespace

class CMemoryFile final : public platform::IFile {
public:
    CMemoryFile(CMemoryFileSystem& owner, std::shared_ptr<CMemoryFileSystem::CNode> file, std::string filePath,
                bool canWrite, bool holdsExclusive)
        : fs(owner), node(std::move(file)), path(std::move(filePath)), writable(canWrite), exclusive(holdsExclusive)
    {
        // Counted in the constructor so that objects made by Duplicate count as well as those from
        // Open. Both hold the mutex while constructing, and it is not recursive, so it must not be
        // locked here.
        if (exclusive)
            ++node->exclusiveHolders;
    }
    ~CMemoryFile() override
    {
        std::lock_guard lock(fs.mutex);
        // Does nothing after a successful Close, because the node is already gone; each object
        // therefore gives back its exclusive share once.
        Release();
    }
    CMemoryFile(const CMemoryFile&) = delete;
    CMemoryFile& operator=(const CMemoryFile&) = delete;

    bool ReadAt(std::uint64_t offset, std::span<std::uint8_t> data, std::size_t& bytesRead,
                CFileError& error) override
    {
        std::lock_guard lock(fs.mutex);
        bytesRead = 0;
        if (!CheckOpen(error))
            return false;
        // Reading at or past the end succeeds with zero bytes. Returning here also keeps the
        // subtraction below from wrapping around.
        if (offset >= node->data.size())
            return true;
        // A read that crosses the end is short: 8 bytes asked for at offset 6 of a 10-byte file
        // give 4.
        bytesRead = static_cast<std::size_t>(std::min<std::uint64_t>(data.size(), node->data.size() - offset));
        std::copy_n(node->data.begin() + static_cast<std::ptrdiff_t>(offset), bytesRead, data.begin());
        return true;
    }

    bool WriteAt(std::uint64_t offset, std::span<const std::uint8_t> data, CFileError& error) override
    {
        std::lock_guard lock(fs.mutex);
        if (!CheckOpen(error))
            return false;
        if (!writable) {
            error = platform::MakeFileError(EBADF, path);
            return false;
        }
        const std::uint64_t end = offset + data.size();
        // The first test catches a sum that wrapped past 64 bits and would otherwise look small.
        // The limit is on how far a file reaches, not on the bytes written in total: with a limit
        // of 10, 4 bytes fit at offset 6 but not at 7.
        if (end < offset || end > fs.writeLimit) {
            error = Failure(FileErrorCause::DiskFull, path);
            return false;
        }
        // Every refusal comes before the resize, so a failed write leaves the bytes, the marks and
        // the counters as they were.
        if (fs.failOverwrites && !data.empty() && Overlaps(node->written, offset, end)) {
            error = Failure(FileErrorCause::Generic, path);
            return false;
        }
        // A gap between the old end and offset is filled with zeros but not marked as written, so
        // it can still be written later when failOverwrites is set.
        if (node->data.size() < end)
            node->data.resize(static_cast<std::size_t>(end));
        std::copy(data.begin(), data.end(), node->data.begin() + static_cast<std::ptrdiff_t>(offset));
        if (!data.empty())
            AddRange(node->written, offset, end);
        ++fs.writeCount;
        fs.bytesWritten += data.size();
        return true;
    }

    bool SetLength(std::uint64_t length, CFileError& error) override
    {
        std::lock_guard lock(fs.mutex);
        if (!CheckOpen(error))
            return false;
        if (!writable) {
            error = platform::MakeFileError(EBADF, path);
            return false;
        }
        if (length > fs.writeLimit) {
            error = Failure(FileErrorCause::DiskFull, path);
            return false;
        }
        // Growing adds zeros that are not marked as written, and a change of length does not touch
        // the write counters.
        node->data.resize(static_cast<std::size_t>(length));
        TrimRanges(node->written, length);
        return true;
    }

    bool GetLength(std::uint64_t& length, CFileError& error) override
    {
        std::lock_guard lock(fs.mutex);
        length = 0;
        if (!CheckOpen(error))
            return false;
        length = node->data.size();
        return true;
    }

    std::unique_ptr<platform::IFile> Duplicate(CFileError& error) override
    {
        std::lock_guard lock(fs.mutex);
        if (!CheckOpen(error))
            return nullptr;
        // The duplicate gets the path used at opening; a later Rename does not change the path in
        // either object.
        return std::make_unique<CMemoryFile>(fs, node, path, writable, exclusive);
    }

    bool Close(CFileError& error) override
    {
        std::lock_guard lock(fs.mutex);
        if (!CheckOpen(error))
            return false;
        Release();
        return true;
    }

    const std::string& Path() const override { return path; }

private:
    bool CheckOpen(CFileError& error) const
    {
        if (node != nullptr)
            return true;
        error = platform::MakeFileError(EBADF, path);
        return false;
    }

    // The caller must hold the mutex. The count is lowered before the reset, since this may be the
    // last reference to a node whose path was deleted or replaced.
    void Release()
    {
        if (node != nullptr && exclusive)
            --node->exclusiveHolders;
        node.reset();
    }

    CMemoryFileSystem& fs;
    std::shared_ptr<CMemoryFileSystem::CNode> node;  // null once closed
    std::string path;
    bool writable;
    bool exclusive;
};

void CMemoryFileSystem::FailOpen(std::string_view path, FileErrorCause cause)
{
    std::lock_guard lock(mutex);
    if (cause == FileErrorCause::None)
        openFailures.erase(std::string(path));
    else
        openFailures[std::string(path)] = cause;
}

void CMemoryFileSystem::SetContents(std::string_view path, std::vector<std::uint8_t> data)
{
    std::lock_guard lock(mutex);
    // A new node, not new bytes in the old one: objects already open keep the earlier contents.
    // The new node has no written ranges, so failOverwrites lets the code under test write over
    // data placed here.
    auto node = std::make_shared<CNode>();
    node->data = std::move(data);
    files[std::string(path)] = std::move(node);
}

std::vector<std::uint8_t> CMemoryFileSystem::Contents(std::string_view path) const
{
    std::lock_guard lock(mutex);
    const auto it = files.find(path);
    return it == files.end() ? std::vector<std::uint8_t>() : it->second->data;
}

bool CMemoryFileSystem::Exists(std::string_view path) const
{
    std::lock_guard lock(mutex);
    return files.find(path) != files.end();
}

std::unique_ptr<platform::IFile> CMemoryFileSystem::MakeFile(std::shared_ptr<CNode> node, std::string path,
                                                             bool writable, bool exclusive)
{
    return std::make_unique<CMemoryFile>(*this, std::move(node), std::move(path), writable, exclusive);
}

std::unique_ptr<platform::IFile> CMemoryFileSystem::Open(std::string_view path, platform::OpenMode mode,
                                                         CFileError& error)
{
    std::lock_guard lock(mutex);
    const std::string key(path);
    // Checked before the mode is looked at, so a Create that is made to fail leaves the existing
    // bytes alone.
    if (const auto failure = openFailures.find(path); failure != openFailures.end()) {
        error = Failure(failure->second, key);
        return nullptr;
    }
    auto it = files.find(path);
    if (mode == platform::OpenMode::Create) {
        if (it == files.end())
            it = files.emplace(key, std::make_shared<CNode>()).first;
        // The node is emptied in place, so objects already open on this path see the file become
        // empty too. The marks must go with the bytes, or the first write to the new file would
        // count as an overwrite.
        it->second->data.clear();
        it->second->written.clear();
        return MakeFile(it->second, key, true, false);
    }
    if (it == files.end()) {
        error = Failure(FileErrorCause::NotFound, key);
        return nullptr;
    }
    const bool exclusive = mode == platform::OpenMode::ReadWriteExclusive;
    if (exclusive && it->second->exclusiveHolders > 0) {
        error = Failure(FileErrorCause::SharingViolation, key);
        return nullptr;
    }
    return MakeFile(it->second, key, mode != platform::OpenMode::Read, exclusive);
}

std::unique_ptr<platform::IFile> CMemoryFileSystem::CreateTemporaryBeside(std::string_view path, std::string& tempPath,
                                                                          CFileError& /*error*/)
{
    std::lock_guard lock(mutex);
    std::string candidate;
    do {
        // One counter serves all paths: temporaries beside "a" and then "b" become "a.tmp1" and
        // "b.tmp2". A name already in use is skipped. Failures set with FailOpen are not looked at
        // here.
        candidate = std::string(path) + ".tmp" + std::to_string(++temporaryCounter);
    } while (files.find(candidate) != files.end());
    auto node = std::make_shared<CNode>();
    files.emplace(candidate, node);
    tempPath = candidate;
    return MakeFile(std::move(node), std::move(candidate), true, false);
}

bool CMemoryFileSystem::Delete(std::string_view path, CFileError& error)
{
    std::lock_guard lock(mutex);
    const auto it = files.find(path);
    if (it == files.end()) {
        error = Failure(FileErrorCause::NotFound, std::string(path));
        return false;
    }
    files.erase(it);
    return true;
}

bool CMemoryFileSystem::Rename(std::string_view from, std::string_view to, CFileError& error)
{
    std::lock_guard lock(mutex);
    const auto it = files.find(from);
    if (it == files.end()) {
        error = Failure(FileErrorCause::NotFound, std::string(from));
        return false;
    }
    // The old entry is erased before the new one is stored, so renaming a path to itself keeps the
    // file. A file already at the target is replaced, and objects open on it keep its old node.
    auto node = std::move(it->second);
    files.erase(it);
    files[std::string(to)] = std::move(node);
    return true;
}

bool CMemoryFileSystem::CreateDirectory(std::string_view path, CFileError& error)
{
    std::lock_guard lock(mutex);
    // Only a path that names a file is refused. Creating a directory that is already there
    // succeeds, and parent directories are not checked.
    if (files.count(path)) {
        error = Failure(FileErrorCause::BadPath, std::string(path));
        return false;
    }
    directories.emplace(path);
    return true;
}

bool CMemoryFileSystem::IsDirectory(std::string_view path) const
{
    std::lock_guard lock(mutex);
    return directories.count(path) != 0;
}
