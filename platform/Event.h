#pragma once
// A manual-reset event: once set it stays set, releasing every waiter, until it is reset.

#include <condition_variable>
#include <mutex>

namespace platform {

class CManualResetEvent {
public:
    void Set()
    {
        {
            std::lock_guard lock(mutex);
            set = true;
        }
        changed.notify_all();
    }
    void Reset()
    {
        std::lock_guard lock(mutex);
        set = false;
    }
    void Wait()
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [this] { return set; });
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    bool set = false;
};

}  // namespace platform
