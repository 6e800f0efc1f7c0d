#pragma once
// A conversion of an image from one container into another, into a new file or in place, and the
// controller that runs it for the converter dialog and the batch tool alike.
//
// Into a new file, the target is written under a temporary name and takes its name only when the
// conversion succeeded: a failed conversion leaves nothing behind and never touches a file already
// at the target's path. In place, the volume moves within the source's file, which is renamed to
// the target's path once the conversion succeeded; a failure or abort in the middle moves the
// volume back, so the source stays as it was (a raw image cannot be moved back: once its sectors
// move, its conversion runs to the end despite an abort). The move goes through a journal beside
// the source (image/Journal.h), which goes after the rename: after a crash at any point, the next
// open of the source finishes the conversion, rename included, or the move back.

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/JobGate.h"
#include "core/JobRunner.h"
#include "host/Host.h"
#include "image/Zintra.h"

namespace convert {

// One conversion; owns both engines, which pass and stop through the job's gate.
class CConvertJob {
public:
    CConvertJob(host::IHost& hostRef, std::unique_ptr<image::CZintra> sourceEngine,
                std::unique_ptr<image::CZintra> targetEngine, bool convertInPlace);
    virtual ~CConvertJob();
    CConvertJob(const CConvertJob&) = delete;
    CConvertJob& operator=(const CConvertJob&) = delete;

    host::IHost& host;  // the engines' host
    core::CJobGate gate;  // before the engines, which use it while they go
    std::unique_ptr<image::CZintra> source;
    std::unique_ptr<image::CZintra> target;
    bool inPlace = false;
    std::string targetPath;                   // the target engine's path when the job was made
    host::IProgressSink* progress = nullptr;  // may be null
};

// The worker's whole job: opens the source (validated; read-write and exclusive in place), gives
// the target its file (a new one, or the source's shared), converts, and closes both files. A new
// target is deleted when the conversion failed. True when the conversion succeeded; every failure
// has been told through the engines' host.
[[nodiscard]] bool ConvertThreadProc(CConvertJob& job);

// Runs conversions one at a time, on a worker thread (Start, then Finish once onEnded has been
// called) or on the caller's thread (Run). Used from its owner's thread; Pause, Resume and Abort
// also from the worker's progress reports, AbortFromSignal also from a signal handler.
class CConverter {
public:
    explicit CConverter(host::IHost& hostRef) : host(hostRef) {}
    ~CConverter();  // waits for a running worker (aborting it) and finishes its job
    CConverter(const CConverter&) = delete;
    CConverter& operator=(const CConverter&) = delete;

    // The job for two paths (system code page), engines chosen by the paths' extensions; null
    // (untold) when either names no image type or the target's type is one that is only read.
    std::unique_ptr<CConvertJob> MakeJob(std::string_view sourcePath, std::string_view targetPath, bool inPlace) const;

    // Starts job on a worker thread; onEnded(result) is called on the worker when it has ended, and
    // the owner then calls Finish on its own thread. False (untold) when a conversion runs already.
    [[nodiscard]] bool Start(std::unique_ptr<CConvertJob> job, std::function<void(bool)> onEnded);
    // Joins the worker, applies the end-of-job rules and destroys the job. The result: the
    // conversion and, in place, the rename succeeded. False when nothing was started.
    [[nodiscard]] bool Finish();
    // Runs job on this thread and finishes it.
    [[nodiscard]] bool Run(std::unique_ptr<CConvertJob> job);

    bool Running() const { return job != nullptr; }
    // While a conversion runs: it waits at its next step until Resume (as while the cancel question is open).
    void Pause();
    void Resume();
    // Stops a running conversion at its next step, through its gate.
    void Abort();
    // As Abort, but only a lock-free store into the gate, so that it may be called from a signal
    // handler while Run runs. Safe at any time.
    void AbortFromSignal() noexcept;

private:
    [[nodiscard]] bool EndJob(bool converted);

    host::IHost& host;
    std::unique_ptr<CConvertJob> job;
    core::CJobRunner worker;
    std::atomic<core::CJobGate*> runningGate{nullptr};  // the job's, for AbortFromSignal
    static_assert(std::atomic<core::CJobGate*>::is_always_lock_free);
};

}  // namespace convert
