#pragma once
// The small files of one extraction, written on a few threads while the caller walks the tree.
//
// The caller keeps everything whose order matters: it names the entries, makes the directories
// (each one exists before any of its files is queued), tells namesakes and writes the large files
// itself, chunk by chunk between its gate checks. Files that take one read of the image are added
// here as jobs; the threads write them, and the caller takes their outcomes back in the order it
// added them, so that errors are told on its thread, one at a time and in the order of the tree.
// Jobs usually start in the order they were added; a thread passes over the few next ones whose
// directory another thread is making a file in. After a job fails, the later jobs not yet started
// are skipped, as a walk on one thread would never have come to them.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/JobGate.h"
#include "host/Host.h"
#include "platform/Clock.h"
#include "platform/DirectoryHandle.h"
#include "platform/FileError.h"

namespace explore {

// One file to write: the bytes of the image from at on, size of them, into folder under name.
struct CFileJob {
    std::shared_ptr<platform::IDirectory> folder;
    std::string name;
    std::uint64_t at = 0;
    std::uint64_t size = 0;
    platform::CLocalTime time;
};

// What became of one file, for the caller to tell.
struct CFileOutcome {
    enum class End {
        Written,    // whole, perhaps with warnings in told
        Failed,     // a file error, the last of told
        Damaged,    // the image ends before the file's data do
        Cancelled,  // stopped between two chunks by the gate; the partial file was removed
        Skipped,    // never started: the gate was aborted, or an earlier job did not succeed
    };
    End end = End::Written;
    std::vector<std::pair<platform::CFileError, host::Icon>> told;  // in the order they happened
};

class CExtractionQueue {
public:
    // Writes job through buffer (bufferBytes of it, one per thread) on one of the threads.
    using Writer = std::function<CFileOutcome(const CFileJob& job, std::span<std::uint8_t> buffer)>;

    // gate may be null; each thread passes it before each job, so a pause holds them too.
    CExtractionQueue(unsigned threads, std::size_t bufferBytes, core::CJobGate* gate, Writer writer);
    // Finishes the jobs started, skips the others and ends the threads.
    ~CExtractionQueue();
    CExtractionQueue(const CExtractionQueue&) = delete;
    CExtractionQueue& operator=(const CExtractionQueue&) = delete;

    // Queues job; waits while a window of jobs is still unfinished, so the caller stays near them.
    void Add(CFileJob job);
    // Hands the outcomes of finished jobs to take, oldest first, up to the first unfinished one;
    // with all, waits until every job added has been handed on. take runs on the caller's thread.
    void TakeFinished(bool all, const std::function<void(CFileOutcome& outcome)>& take);

private:
    struct CSlot {
        CFileJob job;
        CFileOutcome outcome;
        bool started = false;
        bool finished = false;
    };
    void Work(std::size_t bufferBytes);
    // The number of the job to start next; there is one. Called with the mutex held.
    std::uint64_t PickNext() const;
    CSlot& At(std::uint64_t number) { return slots[static_cast<std::size_t>(number - firstNumber)]; }
    const CSlot& At(std::uint64_t number) const { return slots[static_cast<std::size_t>(number - firstNumber)]; }

    core::CJobGate* gate;
    Writer write;
    std::mutex mutex;
    std::condition_variable queued;    // a job was added, or the threads are to end
    std::condition_variable finished;  // a job was finished
    // Jobs are numbered in the order they were added; slots holds those not yet handed on.
    std::deque<CSlot> slots;
    std::uint64_t firstNumber = 0;     // the number of slots.front()
    std::uint64_t firstUnstarted = 0;  // every job before it has been started
    std::uint64_t firstFailure = UINT64_MAX;  // jobs after the first one that did not succeed are skipped
    std::size_t unfinished = 0;
    std::vector<const platform::IDirectory*> busy;  // the directories files are being made in
    bool closing = false;
    std::vector<std::thread> threads;
};

}  // namespace explore
