#include "explore/ExtractionQueue.h"

#include <algorithm>

namespace explore {

namespace {

// Jobs added but unfinished before Add waits: enough to keep every thread busy while the caller
// makes a directory or writes a large file, few enough to hold only a handful of descriptors.
constexpr std::size_t kWindow = 64;
// How far past the oldest unstarted job a thread looks for one in a directory no other thread uses.
constexpr std::uint64_t kLookAhead = 32;

}  // namespace

CExtractionQueue::CExtractionQueue(unsigned threadCount, std::size_t bufferBytes, core::CJobGate* jobGate, Writer writer)
    : gate(jobGate), write(std::move(writer))
{
    threads.reserve(threadCount);
    for (unsigned i = 0; i < threadCount; ++i)
        threads.emplace_back([this, bufferBytes] { Work(bufferBytes); });
}

CExtractionQueue::~CExtractionQueue()
{
    {
        std::lock_guard lock(mutex);
        closing = true;
    }
    queued.notify_all();
    for (auto& thread : threads)
        thread.join();
}

void CExtractionQueue::Add(CFileJob job)
{
    {
        std::unique_lock lock(mutex);
        finished.wait(lock, [this] { return unfinished < kWindow; });
        slots.push_back(CSlot{std::move(job), {}, false});
        ++unfinished;
    }
    queued.notify_one();
}

void CExtractionQueue::TakeFinished(bool all, const std::function<void(CFileOutcome& outcome)>& take)
{
    std::unique_lock lock(mutex);
    for (;;) {
        if (!slots.empty() && slots.front().finished) {
            CFileOutcome outcome = std::move(slots.front().outcome);
            slots.pop_front();  // no thread holds a finished slot
            ++firstNumber;
            lock.unlock();
            take(outcome);
            lock.lock();
            continue;
        }
        if (!all || slots.empty())
            return;
        finished.wait(lock);
    }
}

std::uint64_t CExtractionQueue::PickNext() const
{
    // The oldest job whose directory no other thread is making a file in: making files in one
    // directory waits on that directory's lock, in another one it does not.
    const std::uint64_t end = firstNumber + slots.size();
    for (std::uint64_t n = firstUnstarted; n < end && n < firstUnstarted + kLookAhead; ++n) {
        const CSlot& slot = At(n);
        if (!slot.started && std::find(busy.begin(), busy.end(), slot.job.folder.get()) == busy.end())
            return n;
    }
    return firstUnstarted;
}

void CExtractionQueue::Work(std::size_t bufferBytes)
{
    std::vector<std::uint8_t> buffer(bufferBytes);
    std::unique_lock lock(mutex);
    for (;;) {
        queued.wait(lock, [this] { return closing || firstUnstarted < firstNumber + slots.size(); });
        if (firstUnstarted == firstNumber + slots.size())
            return;  // closing, and nothing left to start
        const std::uint64_t number = PickNext();
        // A deque keeps its elements in place as others are added or the finished front ones go.
        CSlot& slot = At(number);
        slot.started = true;
        while (firstUnstarted < firstNumber + slots.size() && At(firstUnstarted).started)
            ++firstUnstarted;
        const platform::IDirectory* folder = slot.job.folder.get();
        busy.push_back(folder);
        const bool skip = closing || number > firstFailure;
        lock.unlock();
        CFileOutcome outcome;
        if (skip || (gate != nullptr && !gate->Checkpoint()))
            outcome.end = CFileOutcome::End::Skipped;
        else
            outcome = write(slot.job, buffer);
        slot.job.folder.reset();  // the directory's descriptor goes with its last job
        lock.lock();
        busy.erase(std::find(busy.begin(), busy.end(), folder));
        if (outcome.end != CFileOutcome::End::Written)
            firstFailure = std::min(firstFailure, number);
        slot.outcome = std::move(outcome);
        slot.finished = true;
        --unfinished;
        finished.notify_all();
    }
}

}  // namespace explore
