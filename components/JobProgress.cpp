/*
 * Times a job on a steady clock, turns its counts into whole percentages, and asks the user about
 * stopping it. CProgressBatch holds the running count and the bytes since the last hand-over
 * apart, so each byte leaves once, through Add or TakeUnsent.
 */
#include "components/JobProgress.h"

#include <QLineEdit>

#include <algorithm>
#include <chrono>
#include <limits>
#include <utility>

#include "components/MessageBox.h"
#include "components/QtText.h"

namespace components {

std::uint64_t SteadyMilliseconds()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

int JobPercent(std::uint64_t done, std::uint64_t total, int whenNoTotal)
{
    if (total == 0)
        return whenNoTotal;
    // Whole multiples of total come first, the rest after: 250 of 100 gives 200 here and 50 below.
    std::uint64_t percent = done / total * 100;
    const std::uint64_t rest = done % total;  // below total
    if (total <= std::numeric_limits<std::uint64_t>::max() / 100) {
        percent += rest * 100 / total;
    } else {
        // rest * 100 would not fit: add rest a hundred times over, counting each time it fills total.
        for (std::uint64_t i = 0, sum = 0; i < 100; ++i) {
            // Comparing with total - sum avoids forming sum + rest, which could overflow; sum
            // stays below total throughout.
            if (rest >= total - sum) {
                sum -= total - rest;
                ++percent;
            } else {
                sum += rest;
            }
        }
    }
    constexpr auto kMost = static_cast<std::uint64_t>(std::numeric_limits<int>::max());
    return static_cast<int>(std::min(percent, kMost));
}

void CProgressBatch::SetTotal(std::uint64_t bytes)
{
    total = bytes;
    done = unsent = 0;
    lastPercent = -1;
}

bool CProgressBatch::Add(std::uint64_t bytes, std::uint64_t now, std::uint64_t& handOver)
{
    done += bytes;
    unsent += bytes;
    const int percent = JobPercent(done, total, noTotalPercent);
    const bool changed = percent != lastPercent;
    const bool waitedLong = interval != 0 && unsent != 0 && now - lastSent >= interval;
    if (!changed && !waitedLong)
        return false;
    lastPercent = percent;
    lastSent = now;
    handOver = std::exchange(unsent, 0);
    return true;
}

std::uint64_t CProgressBatch::TakeUnsent(std::uint64_t now)
{
    // The interval in Add starts anew only when bytes really leave.
    if (unsent != 0)
        lastSent = now;
    return std::exchange(unsent, 0);
}

bool CStopQuestion::Ask(QWidget* parent, core::CJobGate& gate, std::uint32_t text, bool keepPause)
{
    // The box runs an event loop, so a second request can arrive while the first still waits; it
    // is turned away before it touches the gate.
    if (open)
        return false;
    gate.Pause();
    open = true;
    const host::Answer answer =
        ShowMessageBox(parent, Text(text), host::Buttons::YesNo, host::Icon::Question, host::Answer::Yes);
    open = false;
    const bool stop = answer == host::Answer::Yes;
    if (stop)
        gate.Abort();
    if (stop || !keepPause)
        gate.Resume();
    return stop;
}

QLineEdit* MakeReadOnlyLine(QWidget* parent)
{
    auto* line = new QLineEdit(parent);
    line->setReadOnly(true);
    line->setFocusPolicy(Qt::NoFocus);
    return line;
}

}  // namespace components
