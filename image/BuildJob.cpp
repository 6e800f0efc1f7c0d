/*
 * Runs one image build from creating the file to closing it, and separately keeps the figures a
 * progress dialog shows. SetTotal and Advance turn byte counts into a percentage and refresh the
 * time line, while the user's actions stop and restart the clock. Elapsed time grows by whole
 * seconds since lastTick, so restarting the clock means moving lastTick to now, or the idle time
 * would count as work.
 */
#include "image/BuildJob.h"

#include <cstdio>

#include "platform/CodePage.h"
#include "res/Strings.h"

namespace image {

namespace {

constexpr std::uint32_t kImageNameText = 61348;  // "虚拟光盘名称：%s"
constexpr std::uint32_t kSeconds = 61367;        // elapsed seconds only
constexpr std::uint32_t kSecondsSeconds = 61366;
constexpr std::uint32_t kMinutesSeconds = 61365;
constexpr std::uint32_t kSecondsMinutes = 61364;
constexpr std::uint32_t kMinutesMinutes = 61349;

// The values must stand in the order of the places in string id.
std::string Numbers(std::uint32_t id, std::initializer_list<std::uint64_t> values)
{
    std::vector<std::string> args;
    for (auto v : values)
        args.push_back(std::to_string(v));
    return res::FormatPrintf(res::String(id), args);
}

}  // namespace

bool BuildThreadProc(CBuildJob& job, host::IProgressSink& progress)
{
    CZintra& engine = *job.engine;
    if (!engine.OpenFile(platform::OpenMode::Create, false, job.imagePath))
        return false;
    const bool built = engine.Build(*job.tree, job.label, job.stripHidden, &progress);
    // CloseFile comes first in the condition so that it also runs after a failed build.
    return engine.CloseFile(built, true) && built;
}

CBuildProgressModel::CBuildProgressModel(std::string main, std::string own, Clock ticks)
    : mainTitle(std::move(main)), ownTitle(std::move(own)), clock(std::move(ticks))
{
}

void CBuildProgressModel::Started(std::string_view systemImagePath)
{
    elapsed = 0;
    lastTick = clock();
    const std::string args[] = {platform::FromSystem(systemImagePath)};
    imageNameLine = res::FormatPrintf(res::String(kImageNameText), args);
}

void CBuildProgressModel::SetTotal(std::uint64_t bytes)
{
    bytesDone = 0;
    bytesTotal = bytes;
}

// The percentage is cut, not rounded: 199 of 200 bytes give 99. lastPercent starts at -1, so a
// first report of 0 % still counts as a change.
bool CBuildProgressModel::Advance(std::uint64_t bytes)
{
    bytesDone += bytes;
    const int percent = bytesTotal == 0 ? 0 : static_cast<int>(double(bytesDone) / double(bytesTotal) * 100.0);
    const bool changed = percent != lastPercent;
    lastPercent = percent;
    UpdateTimeLine(percent);
    return changed;
}

void CBuildProgressModel::Ended(bool succeeded)
{
    if (!succeeded)
        return;
    UpdateTimeLine(100);
    Advance(bytesTotal > bytesDone ? bytesTotal - bytesDone : 0);
}

void CBuildProgressModel::StopClock()
{
    const std::uint64_t now = clock();
    elapsed += static_cast<std::uint32_t>((now - lastTick) / 1000);
    lastTick = now;
}

void CBuildProgressModel::Pause()
{
    StopClock();
    paused = true;
}

void CBuildProgressModel::Resume()
{
    lastTick = clock();
    paused = false;
}

void CBuildProgressModel::AskingToCancel()
{
    // A paused clock has already been stopped; stopping it again would add the pause to elapsed.
    if (!paused)
        StopClock();
    paused = false;  // the Pause button is shown again whatever the answer
}

void CBuildProgressModel::CancelDeclined()
{
    lastTick = clock();
}

std::string CBuildProgressModel::MainWindowTitle() const
{
    return std::string("[").append(std::to_string(lastPercent)).append("%] ").append(mainTitle);
}

std::string CBuildProgressModel::DialogTitle() const
{
    return ownTitle + " - " + std::to_string(lastPercent) + "%";
}

void CBuildProgressModel::UpdateTimeLine(int percent)
{
    const std::uint64_t now = clock();
    // An early return leaves lastTick alone, so gaps shorter than a second add up until they make
    // one. 100 % is shown without waiting.
    if (now - lastTick < 1000 && percent != 100)
        return;
    elapsed += static_cast<std::uint32_t>((now - lastTick) / 1000);
    lastTick = now;
    timeLine = TimeLineText(percent, elapsed);
}

std::string CBuildProgressModel::TimeLineText(int p, std::uint32_t e)
{
    // Without any progress yet no remaining time can be told: the line shows the elapsed time only.
    if (p <= 0 || (p < 5 && e < 60) || p >= 100)
        return Numbers(kSeconds, {e});
    // At 25 % after 30 s this gives 75 / 25 * 30 = 90 s left, shown as 30 s elapsed and 1 min 30 s
    // remaining.
    const auto r = static_cast<std::uint64_t>((100.0 - p) / p * e);
    if (e < 60 && r < 60)
        return Numbers(kSecondsSeconds, {e, r});
    if (e > 60 && r < 60)
        return Numbers(kMinutesSeconds, {e / 60, e % 60, r});
    if (e < 60 && r > 60)
        return Numbers(kSecondsMinutes, {e, r / 60, r % 60});
    return Numbers(kMinutesMinutes, {e / 60, e % 60, r / 60, r % 60});
}

}  // namespace image
