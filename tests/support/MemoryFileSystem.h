#pragma once
// A file system kept in memory for tests of code that writes files: whole files as byte vectors by
// path (system code page), with knobs to make opens and writes fail the way a disk can.
//
// Install it with platform::SetFileSystem for the duration of a test. Files opened from it share
// their bytes with the file system, so what was written is visible through Contents after Close,
// and a file renamed or deleted while open keeps its bytes for the open objects. As on the real
// system, an exclusive open refuses only another exclusive open, until it and its duplicates close.

#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/File.h"

class CMemoryFileSystem : public platform::IFileSystem {
public:
    // Fault knobs, set before the code under test runs.
    // A write that would reach beyond this length fails with DiskFull and writes nothing.
    std::uint64_t writeLimit = std::numeric_limits<std::uint64_t>::max();
    // A write touching any byte an earlier write already wrote fails with Generic: code that must
    // write every byte once is caught writing one twice.
    bool failOverwrites = false;

    // Counters over all files, for successful writes only.
    std::uint64_t writeCount = 0;
    std::uint64_t bytesWritten = 0;

    // Every later Open of path fails with cause (None removes the failure).
    void FailOpen(std::string_view path, platform::FileErrorCause cause);

    // Creates or replaces the file at path with data, as if written earlier (not counted as writes).
    void SetContents(std::string_view path, std::vector<std::uint8_t> data);
    // The bytes of the file at path; empty when there is none.
    std::vector<std::uint8_t> Contents(std::string_view path) const;
    bool Exists(std::string_view path) const;

    std::unique_ptr<platform::IFile> Open(std::string_view path, platform::OpenMode mode,
                                          platform::CFileError& error) override;
    // The temporary file is path + ".tmp" + a counter.
    std::unique_ptr<platform::IFile> CreateTemporaryBeside(std::string_view path, std::string& tempPath,
                                                           platform::CFileError& error) override;
    bool Delete(std::string_view path, platform::CFileError& error) override;
    bool Rename(std::string_view from, std::string_view to, platform::CFileError& error) override;
    // Directories are only remembered; files may be created anywhere.
    bool CreateDirectory(std::string_view path, platform::CFileError& error) override;
    bool SetFileTime(std::string_view, const platform::CLocalTime&, platform::CFileError&) override { return true; }
    bool IsDirectory(std::string_view path) const;

    struct CNode {
        std::vector<std::uint8_t> data;
        std::map<std::uint64_t, std::uint64_t> written;  // written byte ranges, start -> end, disjoint
        int exclusiveHolders = 0;
    };

private:
    friend class CMemoryFile;

    std::unique_ptr<platform::IFile> MakeFile(std::shared_ptr<CNode> node, std::string path, bool writable,
                                              bool exclusive);

    mutable std::mutex mutex;
    std::map<std::string, std::shared_ptr<CNode>, std::less<>> files;
    std::map<std::string, platform::FileErrorCause, std::less<>> openFailures;
    std::set<std::string, std::less<>> directories;
    unsigned temporaryCounter = 0;
};
