#pragma once
// The runner of one long job on a thread of its own: the build, the conversion and the work behind
// the wait and progress dialogs. The job's function returns its result; an exception that escapes
// it ends the job as failed, so none leaves the thread. When the job has ended, onEnded(result) is
// called once, on the job's thread; a window hands it on to its own thread (a queued call). The
// owner then calls Join, on its own thread, to take the result.
//
// The runner does not stop a job: the job passes its pause gate (core/JobGate.h), which the owner
// aborts. Start and Join are the owner's (one thread); Ended may be asked from any thread.

#include <atomic>
#include <functional>
#include <thread>

namespace core {

// Runs job here behind the same exception wall: an exception escaping it gives false.
bool RunWalled(const std::function<bool()>& job) noexcept;

class CJobRunner {
public:
    using Job = std::function<bool()>;
    using EndedCallback = std::function<void(bool result)>;

    CJobRunner() = default;
    // Waits for a running job to end: its owner aborts its gate first.
    ~CJobRunner();
    CJobRunner(const CJobRunner&) = delete;
    CJobRunner& operator=(const CJobRunner&) = delete;

    // Starts job on a new thread. False when the last job has not been joined yet or no thread
    // could be had (nothing runs then, and onEnded is never called).
    bool Start(Job job, EndedCallback onEnded = {});
    // Waits for the job's thread to end and gives the job's result; false when nothing was started
    // since the last Join. Never from within onEnded, which runs on the thread waited for.
    bool Join();
    // A job was started and has not been joined yet.
    bool Started() const { return thread.joinable(); }
    // The job's function has returned (its onEnded may still be running).
    bool Ended() const { return ended.load(); }

private:
    std::thread thread;
    std::atomic<bool> ended{false};
    bool result = false;  // written by the job's thread before ended, read after the join
};

}  // namespace core
