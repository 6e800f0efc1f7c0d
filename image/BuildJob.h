#pragma once
// The build job: one image built from a project on a worker thread, and the bookkeeping of its
// progress dialog (percentages, window titles, the time line, pause, resume and the cancel
// question), kept free of windows so the dialog only shows what this computes.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "core/DiscTree.h"
#include "core/JobGate.h"
#include "host/Host.h"
#include "image/Zintra.h"

namespace image {

struct CBuildJob {
    std::unique_ptr<CZintra> engine;  // for the target file; owned by the job
    core::CDiscTree* tree = nullptr;
    std::string label;
    std::string imagePath;
    bool stripHidden = true;          // the KeepNormal setting
};

// Runs on the worker: creates the engine's file, builds it, closes it (deleting it after a failure)
// and returns the result. progress receives the job's texts and counts; every report is also a
// checkpoint of the engine's gate (job.engine->Gate()), so a pause holds the worker within one
// chunk and an abort releases it.
[[nodiscard]] bool BuildThreadProc(CBuildJob& job, host::IProgressSink& progress);

// What the progress dialog shows, computed from the job's reports and the user's actions. Times
// come from the clock given (milliseconds), so tests can drive them.
class CBuildProgressModel {
public:
    using Clock = std::function<std::uint64_t()>;
    CBuildProgressModel(std::string mainTitle, std::string ownTitle, Clock clock);

    void Started(std::string_view systemImagePath);
    void SetTotal(std::uint64_t bytes);
    // Returns true when the percentage changed (the bar and both titles then change).
    bool Advance(std::uint64_t bytes);
    // The job ended; after a success the count is completed and the time line shows 100 %.
    void Ended(bool succeeded);
    void Pause();
    void Resume();
    // Cancel pressed while the job runs or is paused: the clock stops while the question is open.
    void AskingToCancel();
    // The question was answered No: the job runs again (also when it had been paused before).
    void CancelDeclined();

    int Percent() const { return lastPercent; }
    bool Paused() const { return paused; }
    std::uint32_t Elapsed() const { return elapsed; }
    const std::string& ImageNameLine() const { return imageNameLine; }  // UTF-8
    const std::string& TimeLine() const { return timeLine; }           // UTF-8
    std::string MainWindowTitle() const;                                 // "[%d%%] %s"
    std::string DialogTitle() const;                                     // "%s - %d%%"

    // The time line for percentage p after e seconds (UTF-8).
    static std::string TimeLineText(int p, std::uint32_t e);

private:
    void UpdateTimeLine(int percent);
    void StopClock();

    std::string mainTitle, ownTitle;
    Clock clock;
    int lastPercent = -1;
    std::uint64_t bytesDone = 0, bytesTotal = 0;
    std::uint32_t elapsed = 0;
    std::uint64_t lastTick = 0;
    bool paused = false;
    std::string imageNameLine, timeLine;
};

}  // namespace image
