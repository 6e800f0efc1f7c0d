#pragma once
// The pause gate of a long job, the one way every job stops. The worker passes Checkpoint between
// steps (transfer chunks, items) and blocks there while the job is paused or while its cancel
// question is open, so it never moves on while the user is being asked. Pause, Resume and Abort
// come from any thread; AbortFromSignal also from a signal handler.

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
    // As Abort, but only a lock-free store, which is all a signal handler may do: a worker that runs
    // stops at its next step; one held while paused is not woken (nothing pauses a batch job).
    void AbortFromSignal() noexcept { aborted.store(1); }
    bool Aborted() const { return aborted.load() != 0; }
    // Worker, between steps: waits while paused; false once aborted.
    bool Checkpoint()
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [this] { return !paused || aborted.load() != 0; });
        return aborted.load() == 0;
    }

private:
    static_assert(std::atomic<int>::is_always_lock_free);
    std::mutex mutex;
    std::condition_variable changed;
    bool paused = false;
    std::atomic<int> aborted{0};
};

}  // namespace core
