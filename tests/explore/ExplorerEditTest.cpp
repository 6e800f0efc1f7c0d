/*
 * Checks changes made to an open image: replacing, emptying and restoring files, renaming the
 * volume, saving in place and extracting. SetUp fills a source tree, Open builds it into an image
 * in the fixture's file system and reads its directories, and the tests then mark changes in the
 * document's tree. A change stays pending in the tree's fields until SaveToPath, so the tests look
 * at those fields before a save and at the image's raw bytes after it.
 */
#include <gtest/gtest.h>

#include "tests/explore/ImageFixture.h"

namespace {

using testing_support::CHostEvent;

class ExplorerEdit : public testing_support::ImageTest {
protected:
    void SetUp() override
    {
        ImageTest::SetUp();
        // The sizes matter to the tests below: 3000 bytes take two sectors and leave 1096 bytes
        // unused, and 5000 bytes take three.
        File(0, "KEEP.TXT", "keep this");
        File(0, "OLD.BIN", std::string(3000, 'o'));
        const auto dir = Dir(0, "DIR");
        File(dir, "IN.TXT", std::string(5000, 'i'));
        File(0, "ZLAST.TXT", "last");
    }
    void Open(const std::string& path)
    {
        Build(path, "LABEL");
        ASSERT_TRUE(document.LoadFromPath(path, false));
        // The open reads only the root's entries; this reads every level below, so that Child can
        // find DIR's IN.TXT.
        document.ReadDirectory(0, true);
    }
    // The bytes of a file's sectors in the image as it is now.
    std::string Data(const std::string& path, std::uint32_t file, std::size_t n)
    {
        const auto image = fs.Contents(path);
        // dataStart is the place of sector 16 in the file, not of sector 0. With a 512-byte
        // container header, extent 20 lies at 512 + 4 * 2048 = 8704.
        const std::size_t at = document.geometry.dataStart + (document.Tree().GetItem(file)->extent - 16) * 2048ull;
        return {image.begin() + at, image.begin() + at + n};
    }
    std::uint32_t RecordedSize(const std::string& path, std::uint32_t file)
    {
        const auto image = fs.Contents(path);
        const auto at = document.Tree().Fields(file).recordOffset;
        // A directory record holds the size twice, little-endian at 10 and big-endian at 14; a
        // save has to change both halves alike.
        EXPECT_EQ(core::GetLe32(core::At<4>(image.data() + at + 10)), core::GetBe32(core::At<4>(image.data() + at + 14)));
        return core::GetLe32(core::At<4>(image.data() + at + 10));
    }
};

TEST_F(ExplorerEdit, PendingSizesFollowEmptyRestoreAndReplace)
{
    Open("/img/e.iso");
    const auto old = Child(0, "OLD.BIN");
    auto& item = *document.Tree().GetItem(old);
    EXPECT_EQ(explore::CDocumentE::LargestSize(3000), 4096u);
    // With false the last argument is the wanted size, cut to what the file's sectors hold: 5000
    // becomes 4096.
    document.Replace(old, "/new/r.bin", false, 5000);
    EXPECT_EQ(item.size, 4096u);  // never beyond the file's sectors
    EXPECT_EQ(document.Tree().Fields(old).priorSize, 3000u);
    document.Replace(old, "/new/r.bin", false, 100);
    EXPECT_EQ(document.Tree().Fields(old).priorSize, 3000u);  // the first size is kept
    // Emptying drops the replacement's size of 100 and takes the first one back from priorSize.
    document.EmptyItem(old);
    EXPECT_EQ(item.size, 3000u);
    EXPECT_EQ(document.Tree().Fields(old).changeState, core::kEmptied);
    document.Replace(old, "/new/r.bin", false, 10);
    // Marking the root reaches the files below it, and a pending replacement gives way just as it
    // does to EmptyItem.
    document.MarkEmptied(0);
    EXPECT_EQ(item.size, 3000u);
    document.RestoreDirectory(0);
    EXPECT_EQ(document.Tree().Fields(old).changeState, core::kUnchanged);
    EXPECT_TRUE(item.SourcePath().empty());
}

TEST_F(ExplorerEdit, SaveWritesEachChangeInPlace)
{
    Open("/img/e.iso");
    const auto before = fs.Contents("/img/e.iso");
    const auto old = Child(0, "OLD.BIN"), keep = Child(0, "KEEP.TXT");
    const auto in = Child(Child(0, "DIR"), "IN.TXT");
    fs.SetContents("/new/short.bin", {'N', 'E', 'W'});
    fs.SetContents("/new/long.txt", std::vector<std::uint8_t>(20000, 'L'));
    // Both sectors of OLD.BIN are written: 3 bytes of source and 4093 zeros, though the recorded
    // size is only 2500.
    document.Replace(old, "/new/short.bin", false, 2500);   // new size, shorter source: zeros after it
    document.Replace(keep, "/new/long.txt", true, 0);        // keeps 9 bytes of a longer source
    document.MarkEmptied(Child(0, "DIR"));
    ASSERT_TRUE(document.SaveToPath("/img/e.iso"));
    EXPECT_EQ(host.Of(CHostEvent::Kind::StatusString).back().id, 61334u);
    EXPECT_FALSE(document.IsModified());
    EXPECT_TRUE(Data("/img/e.iso", old, 4096) == "NEW" + std::string(4093, '\0'));  // no old byte is left
    EXPECT_EQ(RecordedSize("/img/e.iso", old), 2500u);
    EXPECT_TRUE(Data("/img/e.iso", keep, 2048) == std::string(9, 'L') + std::string(2039, '\0'));
    EXPECT_EQ(RecordedSize("/img/e.iso", keep), 9u);
    EXPECT_TRUE(Data("/img/e.iso", in, 5000) == std::string(5000, '\0'));
    const auto after = fs.Contents("/img/e.iso");
    // An edit in place moves nothing, so the image must keep its length.
    ASSERT_EQ(after.size(), before.size());
    const auto last = Child(0, "ZLAST.TXT");
    EXPECT_EQ(Data("/img/e.iso", last, 4), "last");  // the neighbours are untouched
    EXPECT_EQ(document.Tree().Fields(old).changeState, core::kUnchanged);
}

TEST_F(ExplorerEdit, AFailedWriteKeepsItsChangePending)
{
    Open("/img/e.iso");
    const auto old = Child(0, "OLD.BIN");
    const auto keep = Child(0, "KEEP.TXT");
    // The source does not exist yet, so writing this change fails while the one for KEEP.TXT can
    // still succeed.
    document.Replace(old, "/new/missing.bin", true, 0);
    document.EmptyItem(keep);
    document.SetModified(true);
    EXPECT_FALSE(document.SaveToPath("/img/e.iso"));
    EXPECT_EQ(host.Count(CHostEvent::Kind::FileError), 1u);
    EXPECT_EQ(host.Of(CHostEvent::Kind::StatusString).back().id, 61972u);
    EXPECT_TRUE(document.IsModified());
    EXPECT_EQ(document.Tree().Fields(old).changeState, core::kReplaced);
    EXPECT_EQ(document.Tree().Fields(keep).changeState, core::kUnchanged);  // this one was written
    fs.SetContents("/new/missing.bin", {'o', 'k'});
    EXPECT_TRUE(document.SaveToPath("/img/e.iso"));
    // The old data is all 'o', so the zero in third place shows that the file was overwritten
    // beyond the two new bytes.
    EXPECT_EQ(Data("/img/e.iso", old, 3), std::string("ok") + '\0');
}

TEST_F(ExplorerEdit, LabelGoesIntoEveryDescriptorAndTheContainerHeader)
{
    Open("/img/l.fcd");
    EXPECT_FALSE(document.RenameVolume("label (X:)"));  // the same label apart from case and suffix
    ASSERT_TRUE(document.RenameVolume(std::string(40, 'N') + " (X:)"));
    // The document keeps all 40 letters and loses only the drive suffix; the cut to 32 happens in
    // what is written.
    EXPECT_EQ(document.volumeLabel, std::string(40, 'N'));
    ASSERT_TRUE(document.SaveToPath("/img/l.fcd"));
    const auto image = fs.Contents("/img/l.fcd");
    // The .fcd header is 512 bytes, so the first descriptor starts there, with its 32-byte volume
    // label at offset 40.
    EXPECT_EQ(std::string(image.begin() + 512 + 40, image.begin() + 512 + 72), std::string(32, 'N'));
    EXPECT_EQ(std::string(image.begin() + 12, image.begin() + 45), std::string(32, 'N') + '\0');
    EXPECT_FALSE(document.labelChanged);
}

TEST_F(ExplorerEdit, ExtractionKeepsNamesInsideTheFolder)
{
    source_tree.Reset();
    const auto folder = Dir(0, "D");  // one folder: several of one name would be numbered namesakes
    for (const char* hostile : {"..", ".", "a/b", "c\\d"})
        File(folder, hostile, hostile);
    File(0, "plain", "p");
    Open("/img/h.iso");
    document.Tree().GetItem(Child(0, "plain"))->size = 1;
    // Four files in D and "plain" make 5; the folder itself is not counted.
    EXPECT_EQ(document.ExtractDirectory(0, "/out/"), 5);
    for (const char* safe : {"/out/plain", "/out/D/__", "/out/D/_", "/out/D/a_b", "/out/D/c_d"})
        EXPECT_TRUE(fs.Exists(safe)) << safe;
    // Each file's data is its stored name, so the contents tell which entry was written under the
    // changed name.
    EXPECT_EQ(fs.Contents("/out/D/a_b"), (std::vector<std::uint8_t>{'a', '/', 'b'}));
    EXPECT_TRUE(fs.IsDirectory("/out/D"));
}

TEST_F(ExplorerEdit, ExtractingAnUnsavedReplacementGivesTheImagesData)
{
    Open("/img/e.iso");
    const auto old = Child(0, "OLD.BIN");
    document.Replace(old, "/new/r.bin", false, 10);
    // The replacement's source was never created and its size is 10, so 3000 old bytes can only
    // come from the image.
    ASSERT_TRUE(document.ExtractFile(old, "/out/"));
    EXPECT_EQ(fs.Contents("/out/OLD.BIN"), std::vector<std::uint8_t>(3000, 'o'));
}

}  // namespace
