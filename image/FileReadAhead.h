#pragma once
// Reads the small source files of a build ahead of the writer, on a few worker threads, in the
// order the writer will copy them. The writer takes each one's bytes instead of reading the file
// itself; anything unusual about a file (it could not be opened or read, or its length is no longer
// the recorded size) makes the writer read it itself as it always does, so every question about a
// source file is asked exactly as without read-ahead.
//
// Memory is bounded: the files read but not yet used by the writer hold at most the budget's
// bytes (a single file larger than the budget is still read, alone), and at most kMaxFilesAhead of
// them. Workers are woken in batches, once the writer has used half of what was read ahead.

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/MappedArray.h"

namespace image {

class CFileReadAhead {
public:
    struct CFile {
        std::uint32_t item = 0;
        std::string source;   // system code page
        std::uint32_t size = 0;
    };
    // Files larger than this are left to the writer: they are read in chunks anyway.
    static constexpr std::uint32_t kMaxSize = 262144;
    static constexpr std::size_t kDefaultBudget = 16u << 20;
    static constexpr std::size_t kMaxFilesAhead = 4096;
    // What one worker claims at once: at most this many files and bytes.
    static constexpr std::size_t kClaimBatch = 16;
    static constexpr std::size_t kClaimBatchBytes = 65536;

    // A file's bytes as read, followed by zeros up to the end of its last 2048-byte sector: what
    // its sectors in the image hold. Valid until the next Take.
    class CBlock {
    public:
        const std::uint8_t* Data() const { return data; }
        std::size_t Size() const { return size; }      // the file's bytes
        std::size_t Padded() const { return padded; }  // Size() rounded up to whole sectors

    private:
        friend class CFileReadAhead;
        const std::uint8_t* data = nullptr;          // in the ring, or in own
        std::unique_ptr<std::uint8_t[]> own;   // a file larger than the whole budget
        std::size_t size = 0, padded = 0;
    };

    CFileReadAhead(std::vector<CFile> files, unsigned workers, std::size_t budgetBytes = kDefaultBudget);
    ~CFileReadAhead();
    CFileReadAhead(const CFileReadAhead&) = delete;
    CFileReadAhead& operator=(const CFileReadAhead&) = delete;

    // The bytes of item when it is the next file in order and it read as expected (exactly its
    // recorded size); false otherwise (data then holds nothing), and the writer reads it itself.
    [[nodiscard]] bool Take(std::uint32_t item, CBlock& data);

    // The most bytes held at once by files read but not yet taken (for tests).
    std::size_t PeakBytesAhead() const;

private:
    struct CSlot {
        bool done = false;
        bool good = false;
        std::uint64_t end = 0;  // where its room in the ring ends (a running count of ring bytes)
        CBlock block;
    };
    void Work();
    bool MayRead() const;                  // under the lock
    std::uint64_t RingStart(std::size_t footprint) const;  // under the lock
    static std::size_t Footprint(const CFile& file);

    std::vector<CFile> files;
    std::vector<CSlot> slots;
    std::size_t budget;  // the ring's size: the budget, or less when all files fit in less
    // The files' bytes lie one after the other in one buffer of the budget's size, used as a ring:
    // each file is read into the next room that holds it whole, and its room is free again once
    // the writer took the file after it. Running counts, taken modulo the budget.
    platform::CMappedBytes ring;
    std::uint64_t ringHead = 0;  // where the next file's room begins
    std::uint64_t ringTail = 0;  // where the room still in use begins
    std::size_t nextToRead = 0;
    std::size_t nextToTake = 0;
    std::size_t peakAhead = 0;
    bool stopping = false;
    bool takerWaiting = false;
    unsigned workersWaiting = 0;
    mutable std::mutex mutex;
    std::condition_variable readable;  // workers: room for more files, or stopping
    std::condition_variable readDone;  // the writer: the file it waits for is read
    std::vector<std::thread> threads;
};

}  // namespace image
