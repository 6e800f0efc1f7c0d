#pragma once
// What the windows of long jobs share: the whole percentage of a count, the worker's batching of
// counts between hand-overs to the window, the question whether to stop a job, which holds the job
// at its gate while it is open, and the read-only lines these windows show their texts in.

#include <cstdint>

#include "core/JobGate.h"

class QLineEdit;
class QWidget;

namespace components {

// Milliseconds of a steady clock: what the windows of jobs time their work and their reports by.
std::uint64_t SteadyMilliseconds();

// The whole percentage that done makes of total, rounded down, in integers (a floating-point
// quotient loses a percent at some counts: 29 of 100 would give 28); whenNoTotal when total is 0.
// Not capped: more done than total gives more than 100.
int JobPercent(std::uint64_t done, std::uint64_t total, int whenNoTotal = 0);

// The worker's side of a count shown as a percentage. Bytes gather here between hand-overs to the
// window: a hand-over is a blocking call into the user's thread, and one per small step would cost
// a job of small files more than its own work. A change of the whole percentage is handed over at
// once (also with no bytes, so that the window learns the new figure); with an interval, bytes
// that have waited that long are handed over as well, so that a time line keeps moving.
class CProgressBatch {
public:
    CProgressBatch(int whenNoTotal, std::uint64_t intervalMs) : noTotalPercent(whenNoTotal), interval(intervalMs) {}

    // A new total: the count starts over, its first step is handed over whatever it is.
    void SetTotal(std::uint64_t bytes);
    // bytes more are done at now (milliseconds); true when handOver bytes are to go to the window.
    [[nodiscard]] bool Add(std::uint64_t bytes, std::uint64_t now, std::uint64_t& handOver);
    // Takes what is still unsent (0 when nothing is), e.g. before a text that must follow the count.
    std::uint64_t TakeUnsent(std::uint64_t now);

private:
    int noTotalPercent;
    std::uint64_t interval;  // 0: only percentage changes are handed over
    std::uint64_t total = 0, done = 0, unsent = 0;
    std::uint64_t lastSent = 0;
    int lastPercent = -1;
};

// The question whether to stop a running job, "确实要中止当前的操作吗？" unless another text is
// given. While it is open the job waits at its gate's next checkpoint, so it never moves on while
// the user is being asked; Yes aborts the gate. The gate is resumed after the answer (an aborted
// gate lets its worker go in any case), except that a pause of the user's own outlives No when
// keepPause says the job was paused before the question.
class CStopQuestion {
public:
    static constexpr std::uint32_t kReallyAbort = 61231;

    // The question is open: the window's own events (the job's end among them) still arrive.
    bool Open() const { return open; }
    // Asks over parent; true when the user answered Yes. False at once while it is open already.
    bool Ask(QWidget* parent, core::CJobGate& gate, std::uint32_t text = kReallyAbort, bool keepPause = false);

private:
    bool open = false;
};

// A line that shows a text and takes no input and no focus (a long text can still be scrolled).
QLineEdit* MakeReadOnlyLine(QWidget* parent);

}  // namespace components
