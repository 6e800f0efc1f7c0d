/*
 * Checks how the command line decides what the program starts as, and which path goes with it.
 * ChooseMode reads a single text, so a platform that delivers separate arguments first joins them
 * with CommandLineText, and the two are tested together. The path of a project to open in the
 * builder is not part of that choice: ParsedFileName finds it in the arguments.
 */
#include "shell/Startup.h"

#include <gtest/gtest.h>

namespace {

using shell::StartMode;

// One command line with the mode and path expected from it.
struct CModeRow {
    const char* commandLine;
    StartMode mode;
    const char* path;
};

// Empty, because it only ties the rows to the test: each row is run as a test of its own.
class ChooseMode : public ::testing::TestWithParam<CModeRow> {};

TEST_P(ChooseMode, PicksTheModeAndPath)
{
    const auto choice = shell::ChooseMode(GetParam().commandLine);
    EXPECT_EQ(choice.mode, GetParam().mode);
    EXPECT_EQ(choice.path, GetParam().path);
}

// "/RUN" and "/EDIT" take whatever follows, with or without a blank, so "/RUNNER" runs "NER".
// "/EXPLORE" needs a blank, so "/EXPLORER" counts as a file for the builder. Quotes around a path
// are taken off, and the rows for BuilderWithFile leave the path empty.
INSTANTIATE_TEST_SUITE_P(
    Table, ChooseMode,
    ::testing::Values(
        CModeRow{"", StartMode::Builder, ""}, CModeRow{"  \"\" ", StartMode::Builder, ""},
        CModeRow{"/INSTALL", StartMode::Install, ""}, CModeRow{"/UNINSTALL", StartMode::Uninstall, ""},
        CModeRow{"/CONVERT", StartMode::Converter, ""}, CModeRow{"/EXPLORE", StartMode::Explorer, ""},
        CModeRow{" \"/EXPLORE\"  ", StartMode::Explorer, ""},
        // Switches are case-sensitive and must stand alone.
        CModeRow{"/install", StartMode::BuilderWithFile, ""}, CModeRow{"/INSTALLED", StartMode::BuilderWithFile, ""},
        // The explorer takes an image after a blank; a switch run on into more letters is no switch.
        CModeRow{"/EXPLORE word", StartMode::Explorer, "word"},
        CModeRow{"/EXPLORE \"/home/me/my disc.iso\"", StartMode::Explorer, "/home/me/my disc.iso"},
        CModeRow{"/EXPLORER", StartMode::BuilderWithFile, ""}, CModeRow{"/EXPLORE ", StartMode::Explorer, ""},
        CModeRow{"/EDIT", StartMode::AssistantEditor, ""},
        CModeRow{"/EDIT\"C:\\Games\\Demo.YCD\"", StartMode::AssistantEditor, "C:\\Games\\Demo.YCD"},
        CModeRow{"/EDIT \"C:\\Games\\Demo.YCD\"", StartMode::AssistantEditor, "C:\\Games\\Demo.YCD"},
        CModeRow{"/RUN \"/home/me/my disc.YCD\"", StartMode::AssistantRun, "/home/me/my disc.YCD"},
        CModeRow{"/RUNNER", StartMode::AssistantRun, "NER"}, CModeRow{"/RUN", StartMode::AssistantRun, ""},
        CModeRow{"project.XCD", StartMode::BuilderWithFile, ""},
        CModeRow{"\"/home/me/a project.XCD\"", StartMode::BuilderWithFile, ""}));

TEST(CommandLineText, ArgumentsOfThisPlatformReachTheSameModes)
{
    struct CRow {
        std::vector<std::string> argv;
        StartMode mode;
        const char* path;
    };
    // The arguments do not include the program's name, so an empty list means a plain start. A
    // path with blanks such as "/home/me/my disc.YCD" has to come through the joined text in one
    // piece.
    for (const CRow& r : {CRow{{}, StartMode::Builder, ""}, CRow{{"/RUN", "/home/me/my disc.YCD"}, StartMode::AssistantRun, "/home/me/my disc.YCD"},
                          CRow{{"/EDIT", "/tmp/a.YCD"}, StartMode::AssistantEditor, "/tmp/a.YCD"},
                          CRow{{"/EDIT"}, StartMode::AssistantEditor, ""}, CRow{{"/UNINSTALL"}, StartMode::Uninstall, ""},
                          CRow{{"/EXPLORE", "/home/me/a b.iso"}, StartMode::Explorer, "/home/me/a b.iso"},
                          CRow{{"/home/me/a b.XCD"}, StartMode::BuilderWithFile, ""}}) {
        const auto choice = shell::ChooseMode(shell::CommandLineText(r.argv));
        // The joined text is printed on failure, since either of the two functions may be the
        // cause.
        EXPECT_EQ(choice.mode, r.mode) << shell::CommandLineText(r.argv);
        EXPECT_EQ(choice.path, r.path) << shell::CommandLineText(r.argv);
    }
}

TEST(ParsedFileName, FirstArgumentThatIsNoSwitch)
{
    EXPECT_EQ(shell::ParsedFileName({"/EXPLORE", "word"}), "word");
    // A leading slash does not make a switch by itself: "/home/me/p.XCD" is taken as the file, and
    // "other" after it is ignored.
    EXPECT_EQ(shell::ParsedFileName({"-x", "/home/me/p.XCD", "other"}), "/home/me/p.XCD");
    // With nothing but switches, or no arguments at all, the result is an empty text.
    EXPECT_EQ(shell::ParsedFileName({"/INSTALL"}), "");
    EXPECT_EQ(shell::ParsedFileName({}), "");
}

}  // namespace
