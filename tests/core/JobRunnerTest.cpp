// The job runner: the job's result reaches the callback and Join, an escaping exception is a failed
// result, the callback comes once on the job's thread, and a job held at its paused gate ends once
// the gate is aborted.

#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/JobGate.h"
#include "core/JobRunner.h"

namespace {

struct CEnd {
    std::atomic<int> calls{0};
    std::atomic<bool> result{false};
    std::thread::id thread;
    core::CJobRunner::EndedCallback Callback()
    {
        return [this](bool r) {
            thread = std::this_thread::get_id();
            result = r;
            ++calls;
        };
    }
};

struct CJobCase {
    const char* name;
    core::CJobRunner::Job job;
    bool expected;
};

class JobRunnerResult : public testing::TestWithParam<CJobCase> {};

TEST_P(JobRunnerResult, ReachesTheCallbackOnceOnTheJobsThreadAndJoin)
{
    core::CJobRunner runner;
    CEnd end;
    ASSERT_TRUE(runner.Start(GetParam().job, end.Callback()));
    EXPECT_TRUE(runner.Started());
    EXPECT_EQ(runner.Join(), GetParam().expected);
    EXPECT_TRUE(runner.Ended());
    EXPECT_FALSE(runner.Started());
    EXPECT_EQ(end.calls.load(), 1);
    EXPECT_EQ(end.result.load(), GetParam().expected);
    EXPECT_NE(end.thread, std::this_thread::get_id());
    EXPECT_FALSE(runner.Join());  // joined already: nothing to give
}

INSTANTIATE_TEST_SUITE_P(
    Jobs, JobRunnerResult,
    testing::Values(CJobCase{"Succeeds", [] { return true; }, true}, CJobCase{"Fails", [] { return false; }, false},
                    CJobCase{"ThrowsAStandardException", []() -> bool { throw std::runtime_error("lost"); }, false},
                    CJobCase{"ThrowsAnythingElse", []() -> bool { throw 42; }, false},
                    CJobCase{"ThrowsOutOfMemory", []() -> bool { throw std::bad_alloc(); }, false},
                    CJobCase{"IsEmpty", core::CJobRunner::Job{}, false}),
    [](const testing::TestParamInfo<CJobCase>& row) { return std::string(row.param.name); });

TEST(JobRunner, RunWalledGivesTheResultOrFalseForAnEscapedException)
{
    EXPECT_TRUE(core::RunWalled([] { return true; }));
    EXPECT_FALSE(core::RunWalled([] { return false; }));
    EXPECT_FALSE(core::RunWalled([]() -> bool { throw std::logic_error("bug"); }));
}

TEST(JobRunner, OneJobAtATimeAndAgainAfterJoin)
{
    core::CJobGate gate;
    gate.Pause();
    core::CJobRunner runner;
    CEnd first, second;
    ASSERT_TRUE(runner.Start([&gate] { return gate.Checkpoint(); }, first.Callback()));
    // The first is held at its gate, so it has certainly not been joined: a second may not start.
    EXPECT_FALSE(runner.Start([] { return true; }, second.Callback()));
    gate.Resume();
    EXPECT_TRUE(runner.Join());
    ASSERT_TRUE(runner.Start([] { return false; }, second.Callback()));
    EXPECT_FALSE(runner.Join());
    EXPECT_EQ(first.calls.load(), 1);
    EXPECT_EQ(second.calls.load(), 1);
    EXPECT_FALSE(second.result.load());
}

// The job takes steps through its gate; paused before it starts, it takes none, and the abort
// releases it with a failed result. Ended turns true only then.
TEST(JobRunner, AbortThroughThePausedGateEndsTheJob)
{
    core::CJobGate gate;
    gate.Pause();
    std::atomic<bool> atGate{false};
    std::atomic<int> steps{0};
    core::CJobRunner runner;
    CEnd end;
    ASSERT_TRUE(runner.Start(
        [&] {
            for (int i = 0; i < 1000; ++i) {
                atGate = true;
                if (!gate.Checkpoint())
                    return false;
                ++steps;
            }
            return true;
        },
        end.Callback()));
    while (!atGate.load())
        std::this_thread::yield();
    EXPECT_FALSE(runner.Ended());  // held: it cannot pass the gate while paused
    gate.Abort();
    EXPECT_FALSE(runner.Join());
    EXPECT_TRUE(runner.Ended());
    EXPECT_EQ(steps.load(), 0);
    EXPECT_EQ(end.calls.load(), 1);
    EXPECT_FALSE(end.result.load());
}

// What a signal handler does: the lock-free abort stops a running job at its next step.
TEST(JobRunner, AbortFromSignalStopsARunningJob)
{
    core::CJobGate gate;
    std::atomic<int> steps{0};
    core::CJobRunner runner;
    ASSERT_TRUE(runner.Start([&] {
        while (gate.Checkpoint())
            ++steps;
        return false;
    }));
    while (steps.load() < 3)
        std::this_thread::yield();
    gate.AbortFromSignal();
    EXPECT_FALSE(runner.Join());
    EXPECT_TRUE(gate.Aborted());
}

TEST(JobRunner, DestroyedAfterTheAbortWaitsForTheJob)
{
    core::CJobGate gate;
    gate.Pause();
    std::atomic<bool> finished{false};
    {
        core::CJobRunner runner;
        ASSERT_TRUE(runner.Start([&] {
            const bool goOn = gate.Checkpoint();
            finished = true;
            return goOn;
        }));
        gate.Abort();
    }
    EXPECT_TRUE(finished.load());
}

}  // namespace
