/*
 * Drives the assistant's model without a window: tests set its fields or call its handlers, then
 * check the title, the modified state, the messages sent to the host and the files written. The
 * fixture gives each test its own directory, registry and scripted host, and a model already
 * opened without a document. Where a test needs to see what was stored, it opens a second model on
 * the same registry and host.
 */
#include "vdrive/Assistant.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/Settings.h"
#include "tests/platform/TempDir.h"
#include "tests/support/ScriptedHost.h"
#include "tests/vdrive/PeFixture.h"

namespace {

using fixture::Bytes;
using testing_support::CHostEvent;
using testing_support::CScriptedHost;

using fixture::ReadAll;
using fixture::WriteAll;

// The order of the members matters: registry needs dir, and model needs host and registry, so each
// is built after what it uses and destroyed before it.
class AssistantModel : public ::testing::Test {
protected:
    CTempDir dir;
    platform::CRegistry registry{dir / "reg"};
    CScriptedHost host;
    vdrive::CAssistantModel model{host, registry};
    // Passed where no path prompt is due. A call fails the test, and the empty result then acts as
    // a cancelled prompt.
    vdrive::SavePathPrompt neverAsked = [](const std::string&) -> std::optional<std::string> {
        ADD_FAILURE() << "no path should be asked for";
        return std::nullopt;
    };

    void SetUp() override
    {
        // Set before Open, because Open makes the temporary icon file, which should land in this
        // test's own directory.
        setenv("TMPDIR", dir.Path().c_str(), 1);
        ASSERT_TRUE(model.Open());
    }
    void TearDown() override { unsetenv("TMPDIR"); }

    // Fills every field a complete document needs. Type and drive go through the model's handlers,
    // the rest is set directly. Type index 2 is saved as type code 3, and the drive "F" is shown
    // as "F:".
    void Fill()
    {
        model.SelectType(2);
        model.DriveTextChanged("F");
        model.imageText = "/discs/demo.cdi";
        model.commandText = "demo -x";
        model.workDirText = "/opt/demo/";
        model.allowAutorun = true;
    }
};

TEST_F(AssistantModel, OpensUntitledWithTheFirstTypeAndAnEmptyIconFile)
{
    EXPECT_EQ(model.Title(), "ZintraX/光盘助手 - 无标题");
    EXPECT_EQ(model.typeIndex, 0);
    EXPECT_EQ(model.typeText, "Logicaft 虚拟光驱");
    EXPECT_TRUE(model.typeFilter.starts_with("Logicraft 虚拟光盘(*.FCD)"));
    EXPECT_FALSE(model.Modified());
    EXPECT_TRUE(std::filesystem::path(model.iconTempPath).filename().string().find('~') != std::string::npos);
    EXPECT_TRUE(ReadAll(model.iconTempPath).empty());
}

TEST_F(AssistantModel, OpensOnTheTypeLastSaved)
{
    // The stored type counts from 1 and typeIndex from 0, so 3 selects index 2. It takes a second
    // model to see this, since SetUp opened the first before the value was written.
    registry.CreateKey(platform::Hive::CurrentUser, core::kAssistantKey);
    registry.SetDWord(platform::Hive::CurrentUser, core::kAssistantKey, "CDType", 3);
    vdrive::CAssistantModel other(host, registry);
    ASSERT_TRUE(other.Open());
    EXPECT_EQ(other.typeIndex, 2);
}

TEST_F(AssistantModel, DriveBoxTakesOnlyLetters)
{
    // The steps build on each other: "5" and the empty text show "E:" only because the first step
    // put it there. Typing the letter already held leaves the model unmodified.
    struct CStep {
        const char* typed;
        const char* shown;
        bool modified;
    };
    // The box holds upper case; a digit or an empty text brings the last letter back.
    for (const CStep& s : {CStep{"e", "E:", true}, CStep{"5", "E:", false}, CStep{"", "E:", false},
                           CStep{"E:", "E:", false}, CStep{"G:", "G:", true}}) {
        // A step may leave the model modified, and No lets New go on without saving. Assigning the
        // whole queue also drops an answer that an earlier step did not use.
        host.answers = {host::Answer::No};
        model.New(neverAsked);  // unmodified, letter kept
        model.DriveTextChanged(s.typed);
        EXPECT_EQ(model.driveText, s.shown) << s.typed;
        EXPECT_EQ(model.Modified(), s.modified) << s.typed;
    }
}

TEST_F(AssistantModel, CheckFieldsStopsAtTheFirstMissingField)
{
    struct CCase {
        const char* image;
        const char* drive;
        std::vector<std::uint32_t> messages;
    };
    // 61359 is the message for a missing image and 61360 for a missing drive. With both missing
    // only the first appears, and an image text of blanks and tabs counts as missing.
    for (const CCase& c : {CCase{"", "", {61359}}, CCase{" \t ", "E:", {61359}}, CCase{"/a.iso", "", {61360}},
                           CCase{"/a.iso", "E:", {}}}) {
        // All cases share one host, so messages of the case before would otherwise be counted
        // again.
        host.events.clear();
        model.imageText = c.image;
        model.driveText = c.drive;
        EXPECT_EQ(model.CheckFields(), c.messages.empty());
        EXPECT_EQ(host.MessageIds(), c.messages) << c.image << "|" << c.drive;
    }
}

TEST_F(AssistantModel, SavedWithoutIconIsThePackedRecordAlone)
{
    Fill();
    model.documentPath = dir / "Demo.YCD";
    ASSERT_TRUE(model.WriteAssistant());
    EXPECT_EQ(model.Title(), "ZintraX/光盘助手 - Demo");
    EXPECT_FALSE(model.Modified());
    // Saving also stores the chosen type for the next start, as index 2 plus 1.
    EXPECT_EQ(registry.GetDWord(platform::Hive::CurrentUser, core::kAssistantKey, "CDType"), 3u);

    // Both sides of the file comparison come from model.record, so it proves the packing but not
    // the values. The checks after it show that the record was filled from the fields.
    vdrive::AssistantRecord expected = model.record;
    EXPECT_EQ(ReadAll(dir / "Demo.YCD"), vdrive::PackRecord(expected));
    EXPECT_EQ(expected.typeCode, 3);
    EXPECT_EQ(expected.driveLetter, 'F');
    EXPECT_EQ(expected.version, 1);
    EXPECT_EQ(expected.allowAutorun, 1);
}

TEST_F(AssistantModel, IconTravelsWithTheDocument)
{
    WriteAll(dir / "game.exe", fixture::ThreeGroupProgram());
    Fill();
    ASSERT_TRUE(model.ChooseIcon(dir / "game.exe", 2));
    // Kept for three comparisons: after the refused choice, with the start of the saved document,
    // and with the icon file of the second model.
    const Bytes icon = ReadAll(model.iconTempPath);
    ASSERT_FALSE(icon.empty());
    EXPECT_EQ(model.buttonIcon->width, 16);
    // Index 3 of a program with three groups: nothing changes, nothing is said.
    EXPECT_FALSE(model.ChooseIcon(dir / "game.exe", 3));
    EXPECT_EQ(ReadAll(model.iconTempPath), icon);
    EXPECT_EQ(model.record.iconIndex, 2);
    EXPECT_EQ(host.MessageIds(), std::vector<std::uint32_t>{});

    model.documentPath = dir / "Game.YCD";
    ASSERT_TRUE(model.WriteAssistant());
    const Bytes saved = ReadAll(dir / "Game.YCD");
    EXPECT_EQ(Bytes(saved.begin(), saved.begin() + static_cast<std::ptrdiff_t>(icon.size())), icon);

    vdrive::CAssistantModel reader(host, registry);
    // A path set before Open makes the model load that document instead of starting untitled.
    reader.documentPath = dir / "Game.YCD";
    ASSERT_TRUE(reader.Open());
    EXPECT_EQ(ReadAll(reader.iconTempPath), icon);
    EXPECT_EQ(reader.buttonIcon->width, 16);
    EXPECT_EQ(reader.record.iconSource, dir / "game.exe");
    EXPECT_EQ(reader.record.iconIndex, 2);
    EXPECT_EQ(reader.typeIndex, 2);
    EXPECT_EQ(reader.driveText, "F:");
    EXPECT_EQ(reader.imageText, "/discs/demo.cdi");
    EXPECT_EQ(reader.commandText, "demo -x");
    EXPECT_EQ(reader.workDirText, "/opt/demo/");
    EXPECT_TRUE(reader.allowAutorun);
    EXPECT_EQ(reader.Title(), "ZintraX/光盘助手 - Game");
    EXPECT_FALSE(reader.Modified());
}

TEST_F(AssistantModel, InvalidOrMissingDocuments)
{
    // Read as a trailing length, the last four bytes 5, 6, 7, 8 give 0x08070605, far more than the
    // file holds, and they are not the earlier form's signature either.
    WriteAll(dir / "bad.YCD", {1, 2, 3, 4, 5, 6, 7, 8});
    ASSERT_TRUE(model.OpenPath(dir / "bad.YCD") == false);
    EXPECT_EQ(host.MessageIds(), std::vector<std::uint32_t>{173});
    EXPECT_EQ(model.documentPath, "");
    EXPECT_EQ(model.Title(), "ZintraX/光盘助手 - 无标题");

    host.events.clear();
    // A file that cannot be opened is reported as a file error with its path, not as message 173.
    // The events were cleared so that this error is the first one.
    EXPECT_FALSE(model.OpenPath(dir / "absent.YCD"));
    ASSERT_EQ(host.Count(CHostEvent::Kind::FileError), 1u);
    EXPECT_EQ(host.events[0].error.path, dir / "absent.YCD");
}

TEST_F(AssistantModel, NewKeepsImageTypeAndDrive)
{
    WriteAll(dir / "game.exe", fixture::ThreeGroupProgram());
    Fill();
    ASSERT_TRUE(model.ChooseIcon(dir / "game.exe", 0));
    ASSERT_TRUE(model.Modified());
    // Cancel stops New and leaves the fields alone; the No further down lets it go on and drop the
    // changes.
    host.answers = {host::Answer::Cancel};
    EXPECT_FALSE(model.New(neverAsked));
    EXPECT_EQ(model.commandText, "demo -x");

    host.answers = {host::Answer::No};
    ASSERT_TRUE(model.New(neverAsked));
    // Both calls ask question 172, since the cancelled one left the model modified.
    EXPECT_EQ(host.MessageIds(), (std::vector<std::uint32_t>{172, 172}));
    EXPECT_EQ(model.imageText, "/discs/demo.cdi");
    EXPECT_EQ(model.typeIndex, 2);
    EXPECT_EQ(model.driveText, "F:");
    EXPECT_EQ(model.commandText, "");
    EXPECT_EQ(model.workDirText, "");
    EXPECT_FALSE(model.allowAutorun);
    EXPECT_FALSE(model.buttonIcon.has_value());
    // The icon file is removed here, whereas a freshly opened untitled model has an empty one.
    EXPECT_FALSE(std::filesystem::exists(model.iconTempPath));
    EXPECT_FALSE(model.Modified());
}

TEST_F(AssistantModel, SaveAsksForAPathOnlyWhenUntitled)
{
    Fill();
    int asked = 0;
    const vdrive::SavePathPrompt ask = [&](const std::string&) -> std::optional<std::string> {
        ++asked;
        return dir / "Asked.YCD";
    };
    ASSERT_TRUE(model.Save(ask));
    EXPECT_EQ(asked, 1);
    // The second Save has a change to write but reuses the path from the first, so the count of
    // prompts stays at 1.
    model.MarkModified();
    ASSERT_TRUE(model.Save(ask));
    EXPECT_EQ(asked, 1);
    // An empty result means the prompt was cancelled. SaveAs asks although the document already
    // has a path.
    const vdrive::SavePathPrompt cancel = [](const std::string&) { return std::optional<std::string>(); };
    EXPECT_FALSE(model.SaveAs(cancel));
    // Yes to the question saves first; a failed save keeps the dialog open.
    model.MarkModified();
    model.imageText.clear();
    host.answers = {host::Answer::Yes};
    // The Yes leads to a save, which stops at the cleared image text, so Close returns false. The
    // message about the missing field follows the question, which is why the last number is
    // checked.
    EXPECT_FALSE(model.Close(neverAsked));
    EXPECT_EQ(host.MessageIds().back(), 61359u);
}

}  // namespace
