#pragma once
// Gathers the writer's many small writes into few large ones. The writer walks the tree depth
// first, but the volume lays out each directory's files one after the other: the writes of one
// directory continue one another while those of its subdirectories go elsewhere. Each such run is
// kept in memory until it fills a buffer (or must make room for another run) and then reaches the
// file in one write. Large writes go straight to the file.
//
// It stands in for the image file while the tree is written (as the engine's imageFile): every
// operation sees the bytes written so far, as with the file itself (a read, a change of length or
// a duplicate first writes what it would see); only the timing of the writes changes, so a failed
// write may show at a later call, or when the file is given back.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/File.h"

namespace image {

class CWriteBehind : public platform::IFile {
public:
    static constexpr std::size_t kRunBytes = 262144;  // a buffer: a run is written when it fills one
    static constexpr std::size_t kBuffers = 32;       // runs holding bytes at once
    static constexpr std::size_t kRuns = 256;         // ends of runs remembered for writes that continue them

    explicit CWriteBehind(std::unique_ptr<platform::IFile> target, std::size_t runBytes = kRunBytes,
                          std::size_t buffers = kBuffers, std::size_t runs = kRuns);
    CWriteBehind(const CWriteBehind&) = delete;
    CWriteBehind& operator=(const CWriteBehind&) = delete;

    // Puts a write-behind in place of file.
    static void Wrap(std::unique_ptr<platform::IFile>& file);
    // Writes what the write-behind in file holds and puts the file it stood for back. False (error
    // filled in) when a write failed; the file is given back either way.
    [[nodiscard]] static bool Unwrap(std::unique_ptr<platform::IFile>& file, platform::CFileError& error);

    // Takes data for offset; writes to the file what no longer fits. False (error filled in) when a
    // write to the file failed; the bytes of that run are then lost.
    [[nodiscard]] bool WriteAt(std::uint64_t offset, std::span<const std::uint8_t> data,
                               platform::CFileError& error) override;
    // Writes everything held.
    [[nodiscard]] bool Flush(platform::CFileError& error);

    [[nodiscard]] bool ReadAt(std::uint64_t offset, std::span<std::uint8_t> data, std::size_t& bytesRead,
                              platform::CFileError& error) override;
    [[nodiscard]] bool SetLength(std::uint64_t length, platform::CFileError& error) override;
    [[nodiscard]] bool GetLength(std::uint64_t& length, platform::CFileError& error) override;
    // The duplicate is of the file itself: it does not see what is written after.
    [[nodiscard]] std::unique_ptr<platform::IFile> Duplicate(platform::CFileError& error) override;
    [[nodiscard]] bool Sync(platform::CFileError& error) override;
    [[nodiscard]] bool Close(platform::CFileError& error) override;
    const std::string& Path() const override { return file->Path(); }

    std::size_t FileWrites() const { return fileWrites; }  // for tests

private:
    struct CRun {
        std::uint64_t start = 0;  // file offset of buffer[0]; the run's end is start + fill
        std::size_t fill = 0;
        std::uint8_t* buffer = nullptr;  // one of buffers while fill > 0
        std::uint64_t lastUse = 0;
    };
    bool FlushRun(CRun& run, platform::CFileError& error);
    // Writes the runs holding bytes in [offset, end) other than one ending at offset.
    bool FlushOverlapping(std::uint64_t offset, std::uint64_t end, platform::CFileError& error);
    bool WriteFile(std::uint64_t offset, const std::uint8_t* data, std::size_t size, platform::CFileError& error);
    // A run to start at offset, with a buffer; false when freeing one failed.
    CRun* StartRun(std::uint64_t offset, platform::CFileError& error);

    std::unique_ptr<platform::IFile> file;
    const std::size_t runBytes;
    const std::size_t maxBuffers;
    const std::size_t maxRuns;
    std::vector<CRun> runs;
    std::vector<std::unique_ptr<std::uint8_t[]>> owned;
    std::vector<std::uint8_t*> freeBuffers;
    std::uint64_t clock = 0;
    std::size_t fileWrites = 0;
};

}  // namespace image
