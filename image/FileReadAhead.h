#pragma once
// Reads the small source files of a build ahead of the writer, on a few worker threads, in the
// order the writer will copy them. The writer takes each one's bytes instead of reading the file
// itself; anything unusual about a file (it could not be opened or read, or its length is no longer
// the recorded size) makes the writer read it itself as it always does, so every question about a
// source file is asked exactly as without read-ahead.

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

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

    CFileReadAhead(std::vector<CFile> files, unsigned workers);
    ~CFileReadAhead();
    CFileReadAhead(const CFileReadAhead&) = delete;
    CFileReadAhead& operator=(const CFileReadAhead&) = delete;

    // The bytes of item when it is the next file in order and it read as expected (exactly its
    // recorded size); false otherwise, and the writer reads it itself.
    bool Take(std::uint32_t item, std::vector<std::uint8_t>& data);

private:
    struct CSlot {
        bool done = false;
        bool good = false;
        std::vector<std::uint8_t> data;
    };
    void Work();

    std::vector<CFile> files;
    std::vector<CSlot> slots;
    std::size_t nextToRead = 0;
    std::size_t nextToTake = 0;
    std::size_t bytesAhead = 0;
    bool stopping = false;
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::thread> threads;
};

}  // namespace image
