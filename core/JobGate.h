#pragma once
// The pause gate of a long job. The worker passes Checkpoint between steps (transfer chunks, items)
// and blocks there while the job is paused or while its cancel question is open, so it never moves
// on while the user is being asked. Pause, Resume and Abort come from any thread.

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace core {

class CJobGate {
public:
    void Pause()
    {
        std::lock_guard lock(mutex);
        paused = true;
    }
    void Resume()
    {
        {
            std::lock_guard lock(mutex);
            paused = false;
        }
        changed.notify_all();
    }
    // Set once, never cleared; also releases a worker waiting while paused.
    void Abort()
    {
        {
            std::lock_guard lock(mutex);
            aborted = 1;
        }
        changed.notify_all();
    }
    bool Aborted() const { return aborted.load() != 0; }
    // The abort flag itself, for the disc tree's recursive operations, which read it between items.
    const std::atomic<int>* AbortFlag() const { return &aborted; }
    // Worker, between steps: waits while paused; false once aborted.
    bool Checkpoint()
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [this] { return !paused || aborted.load() != 0; });
        return aborted.load() == 0;
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    bool paused = false;
    std::atomic<int> aborted{0};
};

}  // namespace core
