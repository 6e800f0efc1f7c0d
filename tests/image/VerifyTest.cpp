// Verifying a finished image: the digest of what was copied against the image read back.

#include <gtest/gtest.h>

#include <string>

#include "image/Containers.h"
#include "image/Digest.h"
#include "tests/image/WriterFixture.h"

namespace {

using testing_support::CHostEvent;
using testing_support::kImagePath;

std::uint64_t DigestOf(const std::string& text)
{
    image::CDigest64 d;
    d.Add(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    return d.Value();
}

TEST(Digest64, KnownValuesAndAnySplit)
{
    EXPECT_EQ(DigestOf(""), 0xEF46DB3751D8E999ull);
    EXPECT_EQ(DigestOf("abc"), 0x44BC2CF5AD770999ull);
    std::string text;
    for (int i = 0; i < 1000; ++i)
        text += static_cast<char>(i * 7 + i / 13);
    const std::uint64_t whole = DigestOf(text);
    for (const std::size_t split : {1u, 5u, 31u, 32u, 33u, 64u, 999u}) {
        image::CDigest64 d;
        const auto* p = reinterpret_cast<const std::uint8_t*>(text.data());
        for (std::size_t at = 0; at < text.size(); at += split)
            d.Add(p + at, std::min(split, text.size() - at));
        EXPECT_EQ(d.Value(), whole) << split;
    }
    image::CDigest64 zeros;
    zeros.AddZeros(5000);
    EXPECT_EQ(zeros.Value(), DigestOf(std::string(5000, '\0')));
    EXPECT_NE(DigestOf(text.substr(0, 999) + "x"), whole);
}

// An engine that changes one byte of a file in the image behind the writer's back, once the
// file has been copied: as a failing disk or a bad write would.
template <class Engine>
class CFlippingEngine : public Engine {
public:
    using Engine::Engine;
    const core::CDiscTree* discTree = nullptr;
    std::uint32_t target = 0;
    std::uint64_t offset = 0;
    bool WriteFileData(std::uint32_t index) override
    {
        const bool written = Engine::WriteFileData(index);
        if (index == target) {
            const std::uint64_t at =
                this->SectorOffset(this->Geometry().firstFileSector + discTree->GetItem(index)->extent) + offset;
            std::uint8_t byte = 0;
            std::size_t n = 0;
            platform::CFileError error;
            EXPECT_TRUE(this->imageFile->ReadAt(at, {&byte, 1}, n, error));
            byte ^= 0x01;
            EXPECT_TRUE(this->imageFile->WriteAt(at, {&byte, 1}, error));
        }
        return written;
    }
};

class Verify : public testing_support::WriterTest {
protected:
    void SetUp() override
    {
        WriterTest::SetUp();
        fs.failOverwrites = false;  // the flip writes a byte again
        const auto dir = AddDir(0, "DIR");
        small = AddFile(dir, "small.txt", "small file");
        std::string big(700000, '\0');
        for (std::size_t i = 0; i < big.size(); ++i)
            big[i] = static_cast<char>(i * 31 + i / 4096);
        large = AddFile(0, "large.bin", big);
        AddFile(dir, "empty.txt", "");
        auto made = testing_support::FileRecord("made-up.bin", 5000);  // no source: zeros
        tree.Insert(dir, made, false);
    }

    // Builds with verify on; flip names the file whose byte at offset changes after its copy.
    template <class Engine = image::CZintraISO>
    bool BuildVerified(std::uint32_t flip = 0, std::uint64_t offset = 0)
    {
        CFlippingEngine<Engine> engine(host);
        engine.discTree = &tree;
        engine.target = flip;
        engine.offset = offset;
        engine.verify = true;
        if (!engine.OpenFile(platform::OpenMode::Create, false, kImagePath))
            return false;
        const bool ok = engine.Build(tree, "LABEL", true, &progress);
        return engine.CloseFile(ok, true) && ok;
    }

    std::uint32_t small = 0, large = 0;
};

TEST_F(Verify, AnImageAsWrittenPasses)
{
    EXPECT_TRUE(BuildVerified());
    EXPECT_EQ(host.Count(CHostEvent::Kind::Message) + host.Count(CHostEvent::Kind::FileError), 0u);
    EXPECT_TRUE(fs.Exists(kImagePath));
    EXPECT_TRUE(BuildVerified<image::CZintraVCD>());  // a container header before the volume
}

TEST_F(Verify, AByteChangedBehindTheWriterFailsTheBuildNamingTheFile)
{
    struct Case {
        const char* what;
        bool inLarge;
        std::uint64_t offset;
    };
    const Case cases[] = {
        {"the first byte of a small file", false, 0},
        {"a byte in the last chunk of a large one", true, 699999},
        {"a byte in its first chunk", true, 1000},
    };
    const std::uint64_t kept = image::verifySliceBytes;
    // Read back on this thread alone, and in several slices on threads of their own.
    for (const std::uint64_t slice : {kept, std::uint64_t(64 * 1024)}) {
        SCOPED_TRACE(slice);
        image::verifySliceBytes = slice;
        for (const auto& c : cases) {
            host.events.clear();
            const std::uint32_t index = c.inLarge ? large : small;
            EXPECT_FALSE(BuildVerified(index, c.offset)) << c.what;
            const auto messages = host.Of(CHostEvent::Kind::Message);
            ASSERT_EQ(messages.size(), 1u) << c.what;
            EXPECT_EQ(messages[0].id, 62124u);
            EXPECT_EQ(messages[0].icon, host::Icon::Error);
            ASSERT_EQ(messages[0].args.size(), 1u);
            EXPECT_EQ(messages[0].args[0], tree.GetItem(index)->SourcePath()) << c.what;  // that file alone
            EXPECT_FALSE(fs.Exists(kImagePath)) << c.what;  // removed as every failed build is
        }
    }
    image::verifySliceBytes = kept;
    // A byte past the file's length (the padding of its last sector) is no part of it.
    host.events.clear();
    EXPECT_TRUE(BuildVerified(small, 2000));
}

}  // namespace
