// The batch tool's interrupt: a signal while a scope is open aborts the job's gate from the handler,
// a build under way then fails and leaves no image, and closing the scope gives the signals back
// to their default action.

#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "cli/Interrupt.h"
#include "core/JobGate.h"
#include "tests/image/WriterFixture.h"

namespace {

bool DefaultAction(int signal)
{
    struct sigaction current {};
    sigaction(signal, nullptr, &current);
    return current.sa_handler == SIG_DFL;
}

TEST(Interrupt, EachSignalAbortsTheGateAndTheScopeGivesItBack)
{
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        core::CJobGate gate;
        {
            cli::CInterruptScope scope(gate);
            EXPECT_FALSE(DefaultAction(signal));
            std::raise(signal);
            EXPECT_TRUE(gate.Aborted());
            EXPECT_FALSE(gate.Checkpoint());
        }
        EXPECT_TRUE(cli::CInterruptScope::Interrupted());
        EXPECT_TRUE(DefaultAction(signal));
    }
}

TEST(Interrupt, AHandlerIsCalledWithItsContext)
{
    static int calls = 0;
    int context = 0;
    {
        cli::CInterruptScope scope([](void* c) { ++*static_cast<int*>(c), ++calls; }, &context);
        std::raise(SIGINT);
    }
    EXPECT_EQ(context, 1);
    EXPECT_EQ(calls, 1);
}

class InterruptedBuild : public testing_support::WriterTest {};

// As mkimage builds: Ctrl+C in the middle of the file data ends the build as failed and the image,
// written under a temporary name, is gone.
TEST_F(InterruptedBuild, FailsAndLeavesNoImage)
{
    AddFile(0, "A.BIN", std::string(600000, 'a'));
    AddFile(0, "B.BIN", std::string(600000, 'b'));
    struct CInterrupting : host::IProgressSink {
        int advances = 0;
        void SetJobText(std::uint32_t) override {}
        void SetJobText(std::string_view) override {}
        void SetTotal(std::uint64_t) override {}
        void Advance(std::uint64_t) override
        {
            if (++advances == 2)
                std::raise(SIGINT);
        }
    } interrupting;
    image::CZintraISO engine(host);
    ASSERT_TRUE(engine.OpenFile(platform::OpenMode::Create, false, testing_support::kImagePath));
    bool ok = true;
    {
        cli::CInterruptScope scope(engine.Gate());
        ok = engine.Build(tree, "LABEL", true, &interrupting);
    }
    EXPECT_FALSE(ok);
    EXPECT_TRUE(engine.Aborted());
    EXPECT_LT(interrupting.advances, 10);  // it stopped soon after, not at the end of 1.2 MB
    EXPECT_TRUE(engine.CloseFile(ok, true));
    EXPECT_FALSE(fs.Exists(testing_support::kImagePath));
    // An interrupt is not an error to report.
    EXPECT_TRUE(host.Of(testing_support::CHostEvent::Kind::Message).empty());
    EXPECT_TRUE(host.Of(testing_support::CHostEvent::Kind::FileError).empty());
}

}  // namespace
