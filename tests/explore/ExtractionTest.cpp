// Extraction to the disk: names from the image can hold no path, symbolic links already in the
// target are refused with their names and never written through, and namesakes in one directory
// are numbered instead of overwriting each other.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "platform/CodePage.h"
#include "tests/explore/ImageFixture.h"
#include "tests/platform/TempDir.h"

namespace {

using explore::CDocumentE;
using testing_support::CHostEvent;
namespace fs = std::filesystem;

constexpr std::uint32_t kNamesakeText = 61980;

struct SafeNameCase {
    std::string name;
    std::string safe;
};

TEST(ExtractionNames, SafeNameDecidesCharactersByTheCodePage)
{
    const SafeNameCase cases[] = {
        {"", "_"},
        {".", "_"},
        {"..", "__"},
        {"...", "..."},
        {"a/b", "a_b"},
        {"c\\d", "c_d"},
        {std::string("n\0l", 3), "n_l"},
        {"\xD6\xD0\xCE\xC4", "\xD6\xD0\xCE\xC4"},             // two double-byte characters
        {"\x81\x5C", "\x81\x5C"},                             // a valid character whose second byte is "\"
        {"\x81\x5C\\", "\x81\x5C_"},
        {"\xA1/evil", "\xA1_evil"},                           // a lone lead byte does not hide the "/"
        {"\xA1/..", "\xA1_.."},
        {"\xA1\\x", "\xA1\\x"},                           // A1 5C is a character too
        {"\xA1\x30\\", "\xA1\x30_"},                       // a lone lead byte, a digit, then "\"
        {"\xFE/", "\xFE_"},
        {"\xFF/", "__"},                                      // and no raw-name marker in front
        {"\xFF..", "_.."},
        {"a\xFF", "a\xFF"},
        {"\x80/", "\x80_"},
        {"\x94\x39\xFC\x36/", "\x94\x39\xFC\x36_"},           // a four-byte character, then "/"
        {"\x81\x30/\x30", "\x81\x30_\x30"},                   // a four-byte form broken by "/"
        {"\x81\x30\x81/", "\x81\x30\x81_"},
        {"\x81\x30\x81", "\x81\x30\x81"},
    };
    for (const auto& [name, safe] : cases)
        EXPECT_EQ(CDocumentE::SafeName(name), safe) << testing::PrintToString(name);
}

TEST(ExtractionNames, NoNameOfTheseBytesKeepsASlashOrStepsOut)
{
    // Every name of up to four of these bytes (leads, trails, digits, dots, slashes, NUL).
    const unsigned char alphabet[] = {0x00, 0x2E, 0x2F, 0x30, 0x39, 0x40, 0x5C, 0x7F, 0x80, 0x81, 0xA1, 0xFE, 0xFF};
    std::vector<std::string> names{""};
    for (int length = 1; length <= 4; ++length) {
        std::vector<std::string> longer;
        for (const auto& prefix : names)
            if (prefix.size() == static_cast<std::size_t>(length - 1))
                for (const unsigned char b : alphabet)
                    longer.push_back(prefix + static_cast<char>(b));
        names.insert(names.end(), longer.begin(), longer.end());
    }
    for (const auto& name : names) {
        const std::string safe = CDocumentE::SafeName(name);
        ASSERT_EQ(safe.find('/'), std::string::npos) << testing::PrintToString(name);
        ASSERT_EQ(safe.find('\0'), std::string::npos) << testing::PrintToString(name);
        ASSERT_TRUE(safe != "." && safe != ".." && !safe.empty()) << testing::PrintToString(name);
        ASSERT_EQ(safe.size(), name.empty() ? 1 : name == ".." ? 2 : name.size());
        // A "\" stays only as the second byte of a real double-byte character.
        for (std::size_t i = 0; i < safe.size(); i += platform::CharLengthAt(safe, i))
            ASSERT_NE(safe[i], '\\') << testing::PrintToString(name);
        // What the disk is given is one plain name too.
        const std::string native = platform::NativePath(safe);
        ASSERT_TRUE(!native.empty() && native != "." && native != ".." && native.find('/') == std::string::npos &&
                    native.find('\0') == std::string::npos)
            << testing::PrintToString(name);
    }
}

class Extraction : public testing_support::ImageTest {
protected:
    // Renames every primary identifier spelled from into to (as long): two entries of one name,
    // which no writer of ours produces, but an image from elsewhere may hold.
    void Rename(const std::string& from, const std::string& to)
    {
        ASSERT_EQ(from.size(), to.size());
        int renamed = 0;
        for (auto at = bytes.begin(); (at = std::search(at, bytes.end(), from.begin(), from.end())) != bytes.end(); ++renamed)
            at = std::copy(to.begin(), to.end(), at);
        ASSERT_GT(renamed, 0);
        Store(image);
    }
    std::string Text(const std::string& path) const
    {
        const auto data = fs.Contents(path);
        return {data.begin(), data.end()};
    }

    const std::string image = "/img/n.iso";
};

TEST_F(Extraction, NamesakesAreNumberedBeforeTheExtensionAndTold)
{
    File(0, "SAME.TXT", "first");
    File(0, "SAMX.TXT", "second");
    File(0, "SAME (2).TXT", "taken");  // the number skips a name the directory has itself
    File(0, "same.txt", "lower");      // another name on this platform
    File(0, "NOEXT", "n1");
    File(0, "NOEXX", "n2");
    File(Dir(0, "FOLDER"), "IN", "in one");
    File(Dir(0, "FOLDEX"), "IN", "in two");
    Build(image);
    Rename("SAMX.TXT", "SAME.TXT");
    Rename("NOEXX", "NOEXT");
    Rename("FOLDEX", "FOLDER");
    ASSERT_TRUE(document.LoadFromPath(image, true));
    document.ReadDirectory(0, true);

    EXPECT_EQ(document.ExtractDirectory(0, "/out/"), 8);
    EXPECT_EQ(Text("/out/SAME.TXT"), "first");
    EXPECT_EQ(Text("/out/SAME (2).TXT"), "taken");
    EXPECT_EQ(Text("/out/SAME (3).TXT"), "second");
    EXPECT_EQ(Text("/out/same.txt"), "lower");
    EXPECT_EQ(Text("/out/NOEXT"), "n1");
    EXPECT_EQ(Text("/out/NOEXT (2)"), "n2");
    EXPECT_EQ(Text("/out/FOLDER/IN"), "in one");
    EXPECT_EQ(Text("/out/FOLDER (2)/IN"), "in two");
    std::set<std::vector<std::string>> told;
    for (const auto& e : host.Of(CHostEvent::Kind::Message))
        if (e.id == kNamesakeText)
            told.insert(e.args);
    EXPECT_EQ(told, (std::set<std::vector<std::string>>{{"/out/SAME.TXT", "/out/SAME (3).TXT"},
                                                       {"/out/NOEXT", "/out/NOEXT (2)"},
                                                       {"/out/FOLDER", "/out/FOLDER (2)"}}));
    EXPECT_FALSE(document.DamageFound());
}

TEST_F(Extraction, ItemsFromSeveralDirectoriesShareOneFolder)
{
    File(Dir(0, "ONE"), "F.TXT", "from one");
    File(Dir(0, "TWO"), "F.TXT", "from two");
    File(0, ".rc", "dot");
    Build(image);
    ASSERT_TRUE(document.LoadFromPath(image, true));
    document.ReadDirectory(0, true);
    const std::uint32_t items[] = {Child(Child(0, "ONE"), "F.TXT"), Child(Child(0, "TWO"), "F.TXT"), Child(0, ".rc"),
                                   Child(0, ".rc"), Child(0, "ONE")};
    EXPECT_EQ(document.ExtractItems(items, "/out/"), 5);
    EXPECT_EQ(Text("/out/F.TXT"), "from one");
    EXPECT_EQ(Text("/out/F (2).TXT"), "from two");
    EXPECT_EQ(Text("/out/.rc"), "dot");
    EXPECT_EQ(Text("/out/.rc (2)"), "dot");  // a leading dot starts no extension
    EXPECT_EQ(Text("/out/ONE/F.TXT"), "from one");
}

TEST_F(Extraction, ACancelledExtractionLeavesOnlyWholeFiles)
{
    const std::string big(300000, 'b');  // several chunks
    File(0, "A.TXT", "before");
    File(0, "BIG.BIN", big);
    File(0, "C.TXT", "after");
    File(Dir(0, "SUB"), "D.TXT", "below");
    Build(image);
    ASSERT_TRUE(document.LoadFromPath(image, true));
    document.ReadDirectory(0, true);

    core::CJobGate gate;
    std::vector<std::string> reported;
    document.extractGate = &gate;
    document.extractProgress = [&](const std::string& path, std::uint64_t written) {
        if (written == 0)
            reported.push_back(path);
        if (path == "/out/BIG.BIN" && written >= 65536)
            gate.Abort();  // as Cancel does, between two chunks of the file
    };
    EXPECT_EQ(document.ExtractDirectory(0, "/out/"), -1);
    EXPECT_TRUE(document.ExtractCancelled());
    EXPECT_EQ(Text("/out/A.TXT"), "before");
    EXPECT_FALSE(fs.Exists("/out/BIG.BIN"));  // the file being written is removed
    EXPECT_FALSE(fs.Exists("/out/C.TXT"));
    EXPECT_FALSE(fs.Exists("/out/SUB"));
    EXPECT_EQ(reported, (std::vector<std::string>{"/out/A.TXT", "/out/BIG.BIN"}));
    EXPECT_EQ(host.Count(CHostEvent::Kind::Message), 0u);  // a cancel is no error to tell
    EXPECT_EQ(host.Count(CHostEvent::Kind::FileError), 0u);

    // The next extraction with an open gate runs through and clears the mark.
    core::CJobGate open;
    document.extractGate = &open;
    reported.clear();
    EXPECT_EQ(document.ExtractDirectory(0, "/again/"), 4);
    EXPECT_FALSE(document.ExtractCancelled());
    EXPECT_EQ(Text("/again/BIG.BIN"), big);
    EXPECT_EQ(Text("/again/SUB/D.TXT"), "below");
    EXPECT_EQ(reported.size(), 4u);
}

// The image on the real disk, extracted into a real folder that already holds links.
class ExtractionIntoLinks : public Extraction {
protected:
    void SetUp() override
    {
        Extraction::SetUp();
        ASSERT_TRUE(temp.Valid());
        File(0, "A.TXT", "image a");
        File(Dir(0, "SUB"), "B.TXT", "image b");
        Build(image);
        fs::create_directories(temp / "outside");
        temp.Write("outside/victim", "precious");
        fs::create_directories(temp / "dest");
        std::ofstream(temp / "disc.iso", std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                                  static_cast<std::streamsize>(bytes.size()));
        platform::SetFileSystem(previous);  // from here on the real file system
        ASSERT_TRUE(document.LoadFromPath(temp / "disc.iso", true));
        document.ReadDirectory(0, true);
    }
    // Everything below outside, as relative path -> content ("" for a directory or a link).
    std::map<std::string, std::string> Outside() const
    {
        std::map<std::string, std::string> out;
        for (const auto& e : fs::recursive_directory_iterator(temp / "outside")) {
            std::ifstream in(e.path(), std::ios::binary);
            out[fs::relative(e.path(), temp / "outside").string()] =
                e.is_regular_file() ? std::string(std::istreambuf_iterator<char>(in), {}) : "";
        }
        return out;
    }
    std::string Dest(const std::string& name) const { return temp / ("dest/" + name); }

    CTempDir temp;
};

TEST_F(ExtractionIntoLinks, ALinkInTheWayIsRefusedByNameAndNeverFollowed)
{
    struct Case {
        const char* link;    // below dest
        const char* target;  // below outside
    };
    const Case cases[] = {
        {"A.TXT", "victim"},      // a link to a file: the file would be overwritten
        {"SUB", "."},             // a link to a directory: B.TXT would land outside
        {"A.TXT", "new-file"},    // dangling: the file would be made outside
        {"SUB", "new-dir"},
        {"SUB/B.TXT", "victim"},  // one level down, below a real directory
    };
    const auto before = Outside();
    for (const auto& [link, target] : cases) {
        SCOPED_TRACE(link + std::string(" -> ") + target);
        fs::remove_all(temp / "dest");
        fs::create_directories(fs::path(Dest(link)).parent_path());
        fs::create_symlink(temp / ("outside/" + std::string(target)), Dest(link));
        host.events.clear();
        EXPECT_EQ(document.ExtractDirectory(0, Dest("")), -1);
        const auto errors = host.Of(CHostEvent::Kind::FileError);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].error.cause, platform::FileErrorCause::SymbolicLink);
        EXPECT_EQ(errors[0].error.path, Dest(link));
        EXPECT_TRUE(fs::is_symlink(Dest(link)));
        EXPECT_EQ(Outside(), before);
    }
}

TEST_F(ExtractionIntoLinks, RealFilesAndFoldersInTheTargetAreUsed)
{
    temp.Write("dest/A.TXT", "an older and longer text");
    fs::create_directories(temp / "dest/SUB");
    EXPECT_EQ(document.ExtractDirectory(0, Dest("")), 2);
    std::ifstream a(Dest("A.TXT")), b(Dest("SUB/B.TXT"));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(a), {}), "image a");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(b), {}), "image b");
    EXPECT_EQ(host.Count(CHostEvent::Kind::FileError), 0u);
    struct stat st {};
    ASSERT_EQ(stat(Dest("A.TXT").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtime, platform::FromLocalTime({2020, 5, 6, 7, 8, 9}));  // the recorded date
}

// A tree of a few hundred files in nested directories, each with its own bytes and date, on the
// real disk, where the small files are written on several threads.
class ExtractionOnThreads : public Extraction {
protected:
    struct Expected {
        std::string content;
        platform::CLocalTime time;
    };

    void SetUp() override
    {
        Extraction::SetUp();
        ASSERT_TRUE(temp.Valid());
        // Sizes around the sector and the chunk; the last ones take several chunks each.
        const std::uint32_t sizes[] = {0, 1, 100, 2047, 2048, 2049, 4096, 30000, 65535, 65536, 65537, 200000};
        std::map<std::string, std::uint32_t> dirs{{"", 0}};
        auto dirOf = [&](const std::string& path) {
            std::string at;
            for (std::size_t from = 0; from < path.size();) {
                const std::size_t slash = path.find('/', from);
                const std::string name = path.substr(from, slash - from);
                const std::string below = at.empty() ? name : at + "/" + name;
                if (dirs.count(below) == 0)
                    dirs[below] = Dir(dirs[at], name);
                at = below;
                from = slash == std::string::npos ? path.size() : slash + 1;
            }
            return dirs[at];
        };
        for (unsigned i = 0; i < 360; ++i) {
            std::string folder = "D" + std::to_string(i % 6) + "/S" + std::to_string(i / 6 % 4);
            if (i % 5 == 0)
                folder += "/DEEP/ER";
            const std::string name = "F" + std::to_string(i) + ".BIN";
            std::string content(sizes[i % std::size(sizes)] + (i % 3), '\0');
            std::uint32_t state = i * 2654435761u + 1;
            for (char& c : content)
                c = static_cast<char>((state = state * 1103515245u + 12345u) >> 24);
            if (i % std::size(sizes) == 0)
                content.clear();
            const platform::CLocalTime time{1990 + int(i % 40), 1 + int(i % 12), 1 + int(i % 28), int(i % 24), int(i % 60), int(i * 7 % 60)};
            const std::string source = "/src/many/" + std::to_string(i);
            fs.SetContents(source, {content.begin(), content.end()});
            auto record = testing_support::FileRecord(name, static_cast<std::uint32_t>(content.size()));
            record.SetSourcePath(source);
            const std::uint8_t date[6] = {std::uint8_t(time.year - 1900), std::uint8_t(time.month), std::uint8_t(time.day),
                                          std::uint8_t(time.hour), std::uint8_t(time.minute), std::uint8_t(time.second)};
            std::memcpy(record.dateTime, date, 6);
            source_tree.Insert(dirOf(folder), record, false);
            expected[folder + "/" + name] = {content, time};
            order.push_back(folder + "/" + name);
        }
        Build(image);
        std::ofstream(temp / "disc.iso", std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                                  static_cast<std::streamsize>(bytes.size()));
        fs::create_directories(temp / "dest");
        platform::SetFileSystem(previous);
        ASSERT_TRUE(document.LoadFromPath(temp / "disc.iso", true));
        document.ReadDirectory(0, true);
        // The order of the walk: directories and files by name, depth first.
        std::sort(order.begin(), order.end(), [](const std::string& a, const std::string& b) {
            return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
                return (x == '/' ? '\0' : x) < (y == '/' ? '\0' : y);
            });
        });
    }
    std::string Dest(const std::string& path = "") const { return temp / ("dest/" + path); }
    // Every file below dest, as relative path -> content.
    std::map<std::string, std::string> Extracted() const
    {
        std::map<std::string, std::string> out;
        for (const auto& e : fs::recursive_directory_iterator(Dest()))
            if (e.is_regular_file() && !e.is_symlink()) {
                std::ifstream in(e.path(), std::ios::binary);
                out[fs::relative(e.path(), Dest()).string()] = std::string(std::istreambuf_iterator<char>(in), {});
            }
        return out;
    }

    CTempDir temp;
    std::map<std::string, Expected> expected;
    std::vector<std::string> order;
};

TEST_F(ExtractionOnThreads, EveryFileArrivesWholeWithItsDate)
{
    std::atomic<int> inside{0};
    bool overlapped = false;
    std::map<std::string, std::vector<std::uint64_t>> progress;
    document.extractProgress = [&](const std::string& path, std::uint64_t written) {
        overlapped = overlapped || inside.fetch_add(1) != 0;  // reports never overlap
        progress[path].push_back(written);
        inside.fetch_sub(1);
    };
    EXPECT_EQ(document.ExtractDirectory(0, Dest()), static_cast<int>(expected.size()));
    EXPECT_EQ(host.Count(CHostEvent::Kind::FileError), 0u);
    EXPECT_EQ(host.Count(CHostEvent::Kind::Message), 0u);
    EXPECT_FALSE(overlapped);

    const auto got = Extracted();
    ASSERT_EQ(got.size(), expected.size());
    for (const auto& [path, want] : expected) {
        SCOPED_TRACE(path);
        ASSERT_EQ(got.count(path), 1u);
        EXPECT_TRUE(got.at(path) == want.content);
        struct stat st {};
        ASSERT_EQ(stat(Dest(path).c_str(), &st), 0);
        EXPECT_EQ(st.st_mtime, platform::FromLocalTime(want.time));
        // Announced once before its bytes, then after each chunk up to its size.
        const auto& reports = progress[Dest(path)];
        ASSERT_FALSE(reports.empty());
        EXPECT_EQ(reports.front(), 0u);
        EXPECT_EQ(reports.back(), want.content.size());
        EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
    }
}

TEST_F(ExtractionOnThreads, RawSectorsGiveTheirDataBytes)
{
    // The same volume in 2352-byte sectors, its data bytes 16 or 24 bytes into each one.
    for (const std::uint32_t offset : {16u, 24u}) {
        SCOPED_TRACE(offset);
        std::vector<std::uint8_t> raw(bytes.size() / 2048 * 2352, 0xEE);
        for (std::size_t s = 0; s < bytes.size() / 2048; ++s)
            std::memcpy(raw.data() + s * 2352 + offset, bytes.data() + s * 2048, 2048);
        std::ofstream(temp / "disc.bin", std::ios::binary).write(reinterpret_cast<const char*>(raw.data()),
                                                                  static_cast<std::streamsize>(raw.size()));
        ASSERT_TRUE(document.LoadFromPath(temp / "disc.bin", true));
        ASSERT_EQ(document.geometry.sectorSize, 2352u);
        document.ReadDirectory(0, true);
        fs::remove_all(Dest());
        fs::create_directories(Dest());
        EXPECT_EQ(document.ExtractDirectory(0, Dest()), static_cast<int>(expected.size()));
        EXPECT_EQ(host.Count(CHostEvent::Kind::FileError), 0u);
        const auto got = Extracted();
        ASSERT_EQ(got.size(), expected.size());
        for (const auto& [path, want] : expected)
            EXPECT_TRUE(got.at(path) == want.content) << path;
    }
}

TEST_F(ExtractionOnThreads, OnlyTheFirstFailureInTheTreeIsToldAndNothingGoesOutside)
{
    // Links in the place of two files: the walk stops at the first one, as on one thread.
    const std::string first = order[100], second = order[200];
    fs::create_directories(temp / "outside");
    temp.Write("outside/victim", "precious");
    for (const auto& path : {first, second}) {
        fs::create_directories(fs::path(Dest(path)).parent_path());
        fs::create_symlink(temp / "outside/victim", Dest(path));
    }
    EXPECT_EQ(document.ExtractDirectory(0, Dest()), -1);
    const auto errors = host.Of(CHostEvent::Kind::FileError);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].error.cause, platform::FileErrorCause::SymbolicLink);
    EXPECT_EQ(errors[0].error.path, Dest(first));
    EXPECT_FALSE(document.ExtractCancelled());
    std::ifstream victim(temp / "outside/victim");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(victim), {}), "precious");
    // Whatever was written is whole, and everything before the first link was written.
    const auto got = Extracted();
    for (const auto& [path, content] : got)
        EXPECT_TRUE(expected.count(path) == 1 && content == expected.at(path).content) << path;
    for (std::size_t i = 0; i < 100; ++i)
        EXPECT_EQ(got.count(order[i]), 1u) << order[i];
}

TEST_F(ExtractionOnThreads, ACancelRemovesOnlyTheLargeFileBeingWritten)
{
    // The first file of several chunks after a hundred others: it is written on the caller's thread
    // once every file before it is done, so a cancel during it leaves exactly those.
    std::size_t large = 100;
    while (expected.at(order[large]).content.size() <= 65536)
        ++large;
    core::CJobGate gate;
    document.extractGate = &gate;
    document.extractProgress = [&](const std::string& path, std::uint64_t written) {
        if (path == Dest(order[large]) && written >= 65536)
            gate.Abort();
    };
    EXPECT_EQ(document.ExtractDirectory(0, Dest()), -1);
    EXPECT_TRUE(document.ExtractCancelled());
    EXPECT_EQ(host.Count(CHostEvent::Kind::FileError), 0u);
    EXPECT_EQ(host.Count(CHostEvent::Kind::Message), 0u);
    const auto got = Extracted();
    EXPECT_EQ(got.size(), large);
    for (std::size_t i = 0; i < large; ++i) {
        ASSERT_EQ(got.count(order[i]), 1u) << order[i];
        EXPECT_TRUE(got.at(order[i]) == expected.at(order[i]).content) << order[i];
    }
}

TEST_F(ExtractionOnThreads, ACancelAmongSmallFilesLeavesThemWhole)
{
    core::CJobGate gate;
    document.extractGate = &gate;
    document.extractProgress = [&](const std::string& path, std::uint64_t written) {
        if (path == Dest(order[150]) && written == 0)
            gate.Abort();
    };
    EXPECT_EQ(document.ExtractDirectory(0, Dest()), -1);
    EXPECT_TRUE(document.ExtractCancelled());
    EXPECT_EQ(host.Count(CHostEvent::Kind::FileError), 0u);
    const auto got = Extracted();
    EXPECT_LT(got.size(), expected.size());
    for (const auto& [path, content] : got)
        EXPECT_TRUE(content == expected.at(path).content) << path;
}

}  // namespace
