#include "core/EditHistory.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <sys/time.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "core/AddContent.h"
#include "core/DiskContent.h"
#include "core/Document.h"
#include "core/Editing.h"
#include "core/EmptyingWorker.h"
#include "core/JobGate.h"
#include "core/PropertiesWorker.h"
#include "tests/platform/TempDir.h"
#include "tests/support/ScriptedHost.h"

namespace {

using testing_support::CScriptedHost;

// Names that meet each other in letter case, so that adding, moving and renaming run into
// namesakes and through the rename question.
const char* const kNames[] = {"a.txt", "A.TXT", "b.dat", "readme", "Data", "data", "sub", "x.bin"};

class History : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(disk.Valid());
        host.recordStatus = false;
        saveTo = disk / "saved.XCD";
    }

    // The project as its file holds it.
    std::vector<char> Saved()
    {
        EXPECT_TRUE(doc.SaveToPath(saveTo));
        std::ifstream in(saveTo, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    // A disk tree made from the seed: directories down to three levels, files of a few sizes.
    void MakeDiskTree(std::mt19937& random, const std::string& dir, int depth)
    {
        std::filesystem::create_directories(dir);
        dirs.push_back(dir);
        const int files = static_cast<int>(random() % 5);
        for (int i = 0; i < files; ++i) {
            const std::string path = dir + "/" + kNames[random() % std::size(kNames)] + std::to_string(i % 2);
            std::ofstream(path, std::ios::binary) << std::string(random() % 3000, 'f');
            if (std::find(diskFiles.begin(), diskFiles.end(), path) == diskFiles.end())
                diskFiles.push_back(path);
        }
        if (depth < 3)
            for (int i = 0, n = static_cast<int>(random() % 3); i < n; ++i)
                if (const std::string sub = dir + "/" + kNames[random() % std::size(kNames)] + std::to_string(i);
                    !std::filesystem::exists(sub))  // not a file's name, nor a directory's made already
                    MakeDiskTree(random, sub, depth + 1);
    }

    // The slots in use, root first, in tree order.
    std::vector<std::uint32_t> Items() const
    {
        std::vector<std::uint32_t> items{0};
        for (std::size_t i = 0; i < items.size(); ++i)
            for (std::uint32_t c = doc.Tree().GetItem(items[i])->firstChild; c != 0; c = doc.Tree().GetItem(c)->nextSibling)
                items.push_back(c);
        return items;
    }

    CTempDir disk;
    CScriptedHost host;
    core::CDocumentX doc{host};
    std::string saveTo;
    std::vector<std::string> dirs;
    std::vector<std::string> diskFiles;
};

// The edits of the builder in a seeded random order, each recorded, with undo and redo in between;
// after every step the project's file is what it was when that state was first saved. At the end
// the whole way back and forth again.
class RandomEdits : public History, public ::testing::WithParamInterface<unsigned> {};

TEST_P(RandomEdits, UndoAndRedoGiveBackEveryStateByteForByte)
{
    std::mt19937 random(GetParam());
    MakeDiskTree(random, disk / "disk", 0);
    std::ofstream(disk / "disk/last.txt", std::ios::binary) << "last";  // one file at least, whatever the seed
    diskFiles.push_back(disk / "disk/last.txt");
    core::CEditHistory history(doc);
    std::vector<core::CEditStep> steps;
    std::vector<std::vector<char>> states{Saved()};
    std::size_t done = 0;
    auto pick = [&](const auto& from) { return from[random() % std::size(from)]; };
    auto directories = [&] {
        std::vector<std::uint32_t> found;
        for (const std::uint32_t slot : Items())
            if (doc.Tree().GetItem(slot)->IsDirectory())
                found.push_back(slot);
        return found;
    };
    auto check = [&](const char* what, std::size_t step) {
        std::string problem;
        ASSERT_TRUE(doc.Tree().CheckInvariants(&problem)) << what << " " << step << ": " << problem;
        ASSERT_TRUE(doc.currentDir == 0 || doc.Tree().GetItem(doc.currentDir)->IsDirectory()) << what << " " << step;
        ASSERT_TRUE(Saved() == states[done]) << what << " at step " << step << " (" << done << " done)";
    };
    auto answerRenames = [&] {
        host.renames.clear();
        for (int i = 0; i < 3; ++i)
            host.renames.push_back(CScriptedHost::CRenameAnswer{static_cast<int>(1 + random() % 3), std::string(pick(kNames)) + "~r"});
    };

    for (std::size_t step = 0; step < 300; ++step) {
        const unsigned kind = random() % 16;
        if (kind == 0 && done > 0) {
            if (random() % 2 != 0)  // a directory shown meanwhile: read, never recorded
                if (const auto d = pick(directories()); doc.Tree().GetItem(d)->scanState != core::kRead &&
                                                         !doc.Tree().GetItem(d)->SourcePath().empty())
                    core::ScanDirectory(doc.Tree(), d, doc.Tree().GetItem(d)->SourcePath(), false);
            ASSERT_TRUE(history.Undo(steps[--done]));
            check("undo", step);
            continue;
        }
        if (kind == 1 && done < steps.size()) {
            ASSERT_TRUE(history.Redo(steps[done++]));
            check("redo", step);
            continue;
        }
        const std::vector<std::uint32_t> items = Items();
        const std::uint32_t item = items.size() > 1 ? items[1 + random() % (items.size() - 1)] : 0;
        doc.currentDir = pick(directories());
        answerRenames();
        core::CJobGate gate;
        bool silent = false;  // a read that no step holds until the next edit
        switch (kind) {
        case 2: (void)core::AddDirectory(doc, pick(dirs)); break;
        case 3: (void)core::AddDirectoryContents(doc, pick(dirs)); break;
        case 4: {
            const std::string from = pick(diskFiles);
            const std::filesystem::path path(from);
            const std::string names[] = {path.filename().string()};
            (void)core::AddFiles(doc, path.parent_path().string(), names);
            break;
        }
        case 5: (void)core::AddEmptyDirectory(doc, pick(kNames)); break;
        case 6: (void)core::AddEmptyFile(doc, pick(kNames), random() % 5000); break;
        case 7: doc.Tree().Remove(item, true); break;
        case 8: {
            const std::uint32_t target = pick(directories());
            if (core::IsValidMoveTarget(doc.Tree(), item, target))
                doc.Tree().conflictPolicy = 0, (void)core::MoveItem(doc.Tree(), item, target);
            break;
        }
        case 9: (void)core::RenameItem(doc.Tree(), item, pick(kNames)); break;
        case 10: doc.volumeLabel = std::string("DISC") + std::to_string(random() % 4); break;
        case 11: {
            core::CPropertiesRequest request;
            request.changeDate = true;
            request.includeSubdirectories = random() % 2 != 0;
            core::CDiscItem dated{};
            core::SetDateTime(dated, 2001, 2, 3, 4, 5, static_cast<int>(random() % 60));
            std::memcpy(request.date, dated.dateTime, 6);
            request.attributeChange = random() % 2 != 0 ? -1 : 0;
            const std::uint32_t entries[] = {item};
            if (item != 0)
                core::ChangeEntryProperties(doc, entries, request, gate, {});
            break;
        }
        case 12: {
            const auto capKB = static_cast<std::int32_t>(random() % 3) - 1;
            const std::uint32_t entries[] = {item};
            if (doc.Tree().GetItem(item)->IsDirectory())
                core::EmptyNode(doc, item, false, capKB, gate, {});
            else
                core::EmptyEntries(doc, entries, capKB, gate, {});
            break;
        }
        case 13: {
            // The disk changes under the project: a file grows, another goes.
            std::ofstream(pick(diskFiles), std::ios::app) << "more";
            const std::string gone = pick(diskFiles);
            std::filesystem::remove(gone);
            core::CUpdater updater(doc.Tree());
            (void)updater.Update(random() % 2 != 0 ? item : 0, true);
            std::ofstream(gone, std::ios::binary) << "back";
            break;
        }
        default: {
            const auto d = pick(directories());
            if (doc.Tree().GetItem(d)->scanState != core::kRead && !doc.Tree().GetItem(d)->SourcePath().empty())
                core::ScanDirectory(doc.Tree(), d, doc.Tree().GetItem(d)->SourcePath(), false);
            silent = true;
            break;
        }
        }
        host.events.clear();
        if (silent)
            continue;
        if (auto recorded = history.Record()) {
            steps.resize(done);
            steps.push_back(std::move(*recorded));
            states.resize(++done);
            states.push_back(Saved());
        } else {
            check("an edit that changed nothing", step);  // nothing was missed
        }
        std::string problem;
        ASSERT_TRUE(doc.Tree().CheckInvariants(&problem)) << "edit " << kind << " at step " << step << ": " << problem;
    }
    ASSERT_GT(steps.size(), 100u);

    const std::size_t top = done;
    while (done > 0) {
        ASSERT_TRUE(history.Undo(steps[--done]));
        check("undo all", done);
    }
    while (done < top) {
        ASSERT_TRUE(history.Redo(steps[done++]));
        check("redo all", done);
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomEdits, ::testing::Values(1u, 7u, 2024u));

TEST_F(History, ReadsBetweenEditsGoWithTheNextStepAndAreDroppedByUndo)
{
    std::filesystem::create_directories(disk / "d/inner");
    for (int i = 0; i < 2100; ++i)  // more than the pool's first slots: reading it enlarges the pool
        std::ofstream(disk / ("d/inner/f" + std::to_string(i)), std::ios::binary) << "x";
    core::CEditHistory history(doc);
    const auto empty = Saved();
    ASSERT_TRUE(core::AddDirectory(doc, disk / "d"));
    const auto step = history.Record();
    ASSERT_TRUE(step);
    const auto added = Saved();
    const std::uint32_t d = doc.Tree().GetItem(0)->firstChild;

    // Shown in the tree: read with everything below, unrecorded.
    core::ScanDirectory(doc.Tree(), d, doc.Tree().GetItem(d)->SourcePath(), false);
    const std::uint32_t inner = doc.Tree().GetItem(d)->firstChild;
    core::ScanDirectory(doc.Tree(), inner, doc.Tree().GetItem(inner)->SourcePath(), false);
    ASSERT_GT(doc.Tree().Capacity(), core::CDiscTree::kInitialCapacity);
    doc.currentDir = inner;

    ASSERT_TRUE(history.Undo(*step));
    EXPECT_EQ(doc.Tree().Capacity(), core::CDiscTree::kInitialCapacity);
    EXPECT_TRUE(Saved() == empty);
    EXPECT_EQ(doc.currentDir, 0u);  // the directory shown has gone: its nearest ancestor left
    ASSERT_TRUE(history.Redo(*step));
    EXPECT_TRUE(Saved() == added);
    EXPECT_NE(doc.Tree().GetItem(d)->scanState, core::kRead);  // read again when shown

    // Read again, then an edit: the read is part of that step, and undoing it unreads the directory.
    core::ScanDirectory(doc.Tree(), d, doc.Tree().GetItem(d)->SourcePath(), false);
    const auto read = Saved();
    doc.volumeLabel = "READ";
    const auto relabel = history.Record();
    ASSERT_TRUE(relabel);
    const auto relabelled = Saved();
    ASSERT_TRUE(history.Undo(*relabel));
    EXPECT_TRUE(Saved() == added);
    EXPECT_TRUE(Saved() != read);
    ASSERT_TRUE(history.Redo(*relabel));
    EXPECT_TRUE(Saved() == relabelled);
    EXPECT_EQ(doc.Tree().GetItem(d)->scanState, core::kRead);
    std::string problem;
    EXPECT_TRUE(doc.Tree().CheckInvariants(&problem)) << problem;
}

TEST_F(History, NothingChangedRecordsNothingAndResetForgetsTheStart)
{
    core::CEditHistory history(doc);
    EXPECT_FALSE(history.Record());
    ASSERT_TRUE(core::AddEmptyDirectory(doc, "new"));
    doc.targetImage = "/tmp/x.FCD";
    const auto step = history.Record();
    ASSERT_TRUE(step);
    EXPECT_EQ(step->SlotCount(), 2u);  // the directory's slot and the root (first child, counter)
    EXPECT_FALSE(history.Record());

    ASSERT_TRUE(history.Undo(*step));
    EXPECT_TRUE(doc.targetImage.empty());
    EXPECT_EQ(doc.Tree().GetItem(0)->firstChild, 0u);

    // After New the start is the new project: a step from before it would not fit.
    ASSERT_TRUE(history.Redo(*step));
    doc.New();
    history.Reset();
    EXPECT_FALSE(history.Record());
    EXPECT_FALSE(history.Restarted());
}

}  // namespace
