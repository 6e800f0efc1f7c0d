/*
 * Tests the progress model on a hand-set clock and then a real build on a worker thread. The model
 * tests move time or counts forward and read back the texts, percent and elapsed seconds. The
 * threaded test shares the engine's gate and an atomic report counter with the worker, which is
 * caught at its first report and then either resumed or aborted.
 */
#include <gtest/gtest.h>

#include <thread>

#include "image/BuildJob.h"
#include "tests/image/WriterFixture.h"

namespace {

using image::CBuildProgressModel;

TEST(BuildProgress, TimeLineTable)
{
    struct Case {
        int p;
        std::uint32_t e;
        const char* text;
    };
    // The remaining time is e * (100 - p) / p: 20 % after 80 s gives 80 * 80 / 20 = 320 s, shown
    // as 5 minutes 20.
    const Case cases[] = {
        {3, 10, "累计时间：10秒"},                          // early: no estimate yet
        {50, 20, "累计时间：20秒，剩余时间：20秒"},
        {20, 80, "累计时间：1分20秒，剩余时间：5分20秒"},
        {90, 90, "累计时间：1分30秒，剩余时间：10秒"},
        {10, 30, "累计时间：30秒，剩余时间：4分30秒"},
        {50, 60, "累计时间：1分0秒，剩余时间：1分0秒"},      // exactly a minute
        {100, 125, "累计时间：125秒"},                       // the end shows seconds only
        {0, 300, "累计时间：300秒"},                         // no progress after minutes: no estimate
    };
    for (const auto& c : cases)
        EXPECT_EQ(CBuildProgressModel::TimeLineText(c.p, c.e), c.text) << c.p << " " << c.e;
}

TEST(BuildProgress, ClockStopsWhilePausedOrAsking)
{
    std::uint64_t now = 0;
    CBuildProgressModel model("ZINTRA Extension - p.xcd", "创建虚拟光盘", [&] { return now; });
    model.Started("/img/disc.iso");
    EXPECT_EQ(model.ImageNameLine(), "虚拟光盘名称：/img/disc.iso");
    model.SetTotal(1000);
    now = 5000;
    // True means the whole percent changed: 100 of 1000 moves it from 0 to 10.
    EXPECT_TRUE(model.Advance(100));
    EXPECT_FALSE(model.Advance(1));  // still 10 %
    EXPECT_EQ(model.MainWindowTitle(), "[10%] ZINTRA Extension - p.xcd");
    EXPECT_EQ(model.DialogTitle(), "创建虚拟光盘 - 10%");
    model.Pause();
    now = 15000;  // ten seconds paused
    model.Resume();
    now = 16000;
    model.Advance(1);
    // 5 s before the pause plus 1 s after it.
    EXPECT_EQ(model.Elapsed(), 6u);
    model.Pause();
    now = 30000;
    model.AskingToCancel();  // paused before: the clock was already stopped
    EXPECT_FALSE(model.Paused());
    now = 40000;
    model.CancelDeclined();
    now = 41000;
    model.Ended(true);
    EXPECT_EQ(model.Percent(), 100);
    // 6 s up to the second pause plus 1 s after the refusal at 40000; the pause and the question
    // that replaced it add nothing.
    EXPECT_EQ(model.Elapsed(), 7u);
    EXPECT_EQ(model.TimeLine(), "累计时间：7秒");
}

class BuildJob : public testing_support::WriterTest {};

TEST_F(BuildJob, PauseHoldsTheWorkerAndAbortDeletesTheImage)
{
    AddFile(0, "A.BIN", std::string(600000, 'a'));
    AddFile(0, "B.BIN", std::string(600000, 'b'));
    for (bool abort : {false, true}) {
        image::CBuildJob job;
        job.engine = std::make_unique<image::CZintraISO>(host);
        job.tree = &tree;
        job.label = "L";
        job.imagePath = testing_support::kImagePath;
        core::CJobGate& gate = job.engine->Gate();
        // Counts the reports that reached it; the worker stops at the gate right after each.
        struct CCounting : host::IProgressSink {
            std::atomic<int> reports{0};
            void SetJobText(std::uint32_t) override { ++reports; }
            void SetJobText(std::string_view) override { ++reports; }
            void SetTotal(std::uint64_t) override { ++reports; }
            void Advance(std::uint64_t) override { ++reports; }
        } counting;
        // Paused before the thread starts, or the worker could run past several reports first.
        gate.Pause();
        bool result = true;
        std::thread worker([&] { result = image::BuildThreadProc(job, counting); });
        while (counting.reports.load() == 0)
            std::this_thread::yield();
        // Gives a worker that ignored the gate time to report again, which the count would then
        // show.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(counting.reports.load(), 1);  // held at its first report while paused
        if (abort) {
            // Abort has to wake the paused worker too, or the join below would never return.
            gate.Abort();
        } else {
            gate.Resume();
        }
        // result is a plain bool written by the worker, so it is read only after the join.
        worker.join();
        EXPECT_EQ(result, !abort);
        EXPECT_EQ(fs.Exists(testing_support::kImagePath), !abort);
        // Both rounds use one path; an image left here would make the abort round's existence
        // check fail.
        platform::CFileError ignored;
        (void)fs.Delete(testing_support::kImagePath, ignored);
    }
}

}  // namespace
