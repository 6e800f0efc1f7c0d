// The names beyond the primary tree's: Joliet identifiers, Rock Ridge NM entries (in the record and
// in continuation areas), and the pairing of a Joliet directory's entries with the primary ones by
// what they name, on records and sectors built here byte by byte.

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "core/Bytes.h"
#include "explore/VolumeNames.h"
#include "platform/CodePage.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A directory record (ECMA-119 9.1) naming id, with system use bytes after the pad byte.
Bytes Record(const Bytes& id, std::uint32_t extent, std::uint32_t size, bool directory, const Bytes& systemUse = {})
{
    const std::size_t pad = id.size() % 2 == 0 ? 1 : 0;
    Bytes r(33 + id.size() + pad + systemUse.size(), 0);
    r[0] = static_cast<std::uint8_t>(r.size());
    core::PutBoth32(core::At<8>(r.data() + 2), extent);
    core::PutBoth32(core::At<8>(r.data() + 10), size);
    r[25] = directory ? 2 : 0;
    r[32] = static_cast<std::uint8_t>(id.size());
    std::copy(id.begin(), id.end(), r.begin() + 33);
    std::copy(systemUse.begin(), systemUse.end(), r.begin() + static_cast<std::ptrdiff_t>(33 + id.size() + pad));
    return r;
}

Bytes Text(std::string_view s)
{
    return {s.begin(), s.end()};
}

Bytes Ucs2(std::string_view utf8)
{
    const std::string be = platform::Utf8ToUtf16Be(utf8);
    return {be.begin(), be.end()};
}

Bytes Nm(std::string_view part, std::uint8_t flags = 0)
{
    Bytes e{'N', 'M', static_cast<std::uint8_t>(5 + part.size()), 1, flags};
    for (const char c : part)
        e.push_back(static_cast<std::uint8_t>(c));
    return e;
}

Bytes Ce(std::uint32_t block, std::uint32_t offset, std::uint32_t length)
{
    Bytes e(28, 0);
    e[0] = 'C', e[1] = 'E', e[2] = 28, e[3] = 1;
    core::PutBoth32(core::At<8>(e.data() + 4), block);
    core::PutBoth32(core::At<8>(e.data() + 12), offset);
    core::PutBoth32(core::At<8>(e.data() + 20), length);
    return e;
}

Bytes operator+(Bytes a, const Bytes& b)
{
    for (const std::uint8_t c : b)
        a.push_back(c);
    return a;
}

// Volume sectors by number; a directory is its "." and ".." records and then its entries.
struct CVolume {
    std::map<std::uint32_t, Bytes> sectors;
    int reads = 0;

    void Directory(std::uint32_t extent, const std::vector<Bytes>& entries)
    {
        Bytes s = Record({0}, extent, 2048, true) + Record({1}, 20, 2048, true);
        for (const Bytes& e : entries)
            s = s + e;
        s.resize(2048, 0);
        sectors[extent] = s;
    }
    explore::SectorReader Reader()
    {
        return [this](std::uint32_t sector, std::uint8_t* out) {
            ++reads;
            const auto found = sectors.find(sector);
            if (found == sectors.end())
                return false;
            std::copy(found->second.begin(), found->second.end(), out);
            return true;
        };
    }
};

TEST(VolumeNames, JolietIdentifiers)
{
    struct Case {
        Bytes id;
        std::string name;
    };
    const Case cases[] = {
        {Ucs2("中文文件名.txt;1"), "中文文件名.txt"},     // the version goes
        {Ucs2("MixedCase.Txt"), "MixedCase.Txt"},
        {Ucs2(";1"), ";1"},                                // nothing but a version stays
        {Ucs2("a") + Bytes{0xD8, 0x00}, ""},               // a lone high surrogate
        {Bytes{0x00, 0x61, 0x00}, ""},                     // an odd length
        {Bytes{0x00, 0x61, 0x00, 0x00, 0x00, 0x62}, ""},   // a NUL inside
        {Ucs2("😀x"), "😀x"},                              // a pair of surrogates
    };
    for (const Case& c : cases)
        EXPECT_EQ(explore::JolietName(c.id), c.name) << c.name;
}

TEST(VolumeNames, RockRidgeNamesInTheRecordAndInContinuations)
{
    CVolume volume;
    // The second half of the name lies in a continuation area at byte 100 of sector 40.
    Bytes area(2048, 0);
    const Bytes rest = Nm("ame.dat");
    std::copy(rest.begin(), rest.end(), area.begin() + 100);
    volume.sectors[40] = area;
    const Bytes sp{'S', 'P', 7, 1, 0xBE, 0xEF, 0};
    EXPECT_EQ(explore::SuspSkip(Record({0}, 20, 2048, true, sp).data()), 0);
    EXPECT_EQ(explore::SuspSkip(Record({0}, 20, 2048, true).data()), -1);

    struct Case {
        Bytes systemUse;
        std::string name;
    };
    const Case cases[] = {
        {Nm("中文.txt"), "中文.txt"},
        {Nm("long-", 1) + Nm("name"), "long-name"},                     // CONTINUE parts joined
        {Nm("long-n", 1) + Ce(40, 100, rest.size()), "long-name.dat"},  // and across a CE area
        {Nm("", 2), ""},                                                 // names "."
        {Bytes{'P', 'X', 3, 1}, ""},                                     // an entry too short ends the area
        {Ce(41, 0, 10), ""},                                             // an unreadable area: nothing
        {Nm(std::string_view("a\0b", 3)), ""},                           // no NUL in a name
    };
    for (const Case& c : cases) {
        const Bytes r = Record(Text("NAME.TXT;1"), 30, 5, false, c.systemUse);
        EXPECT_EQ(explore::RockRidgeName(r.data(), 0, volume.Reader()), c.name) << c.name;
    }
    // A continuation area pointing at itself is followed only so often.
    Bytes loop(2048, 0);
    const Bytes self = Nm("x", 1) + Ce(42, 0, 34);
    std::copy(self.begin(), self.end(), loop.begin());
    volume.sectors[42] = loop;
    volume.reads = 0;
    const Bytes looping = Record(Text("L"), 30, 5, false, Ce(42, 0, 34));
    EXPECT_EQ(explore::RockRidgeName(looping.data(), 0, volume.Reader()).size(), 16u);
    EXPECT_LE(volume.reads, 17);
}

// The primary directory sorts "AA" before "A_B" and holds both subdirectories in one order, the
// Joliet directory another: each entry still gets its own name, by its data or by its first file.
TEST(VolumeNames, JolietEntriesPairByWhatTheyName)
{
    CVolume volume;
    // Joliet root at 50: "a_b" (file, extent 60), "aa" (file, extent 61), "Zed" dir at 52, "b" dir at 51,
    // "dup1"/"dup2": one content under two names, "empty" dir at 53.
    volume.Directory(50, {Record(Ucs2("a_b;1"), 60, 7, false), Record(Ucs2("aa;1"), 61, 7, false),
                          Record(Ucs2("Zed"), 52, 2048, true), Record(Ucs2("b"), 51, 2048, true),
                          Record(Ucs2("dup1"), 62, 3, false), Record(Ucs2("dup2"), 62, 3, false),
                          Record(Ucs2("empty"), 53, 2048, true)});
    volume.Directory(51, {Record(Ucs2("in-b.txt"), 70, 10, false)});
    volume.Directory(52, {Record(Ucs2("in-zed.txt"), 71, 10, false)});
    volume.Directory(53, {});
    // The primary subdirectories hold the same files in directories of their own.
    volume.Directory(31, {Record(Text("IN_B.TXT;1"), 70, 10, false)});
    volume.Directory(32, {Record(Text("IN_ZED.TXT;1"), 71, 10, false)});
    volume.Directory(33, {});

    explore::CVolumeNames names(volume.Reader(), 50, -1, 1);
    names.recordOffsetOf = [](std::uint32_t sector, std::size_t at) { return sector * 2048 + static_cast<std::uint32_t>(at); };
    struct Case {
        Bytes record;
        std::string shown;
        std::uint32_t jolietExtent;
    };
    const Case cases[] = {
        {Record(Text("AA;1"), 61, 7, false), "aa", 61},
        {Record(Text("A_B;1"), 60, 7, false), "a_b", 60},
        {Record(Text("B"), 31, 2048, true), "b", 51},
        {Record(Text("EMPTY"), 33, 2048, true), "empty", 53},
        {Record(Text("ZED"), 32, 2048, true), "Zed", 52},
        {Record(Text("DUP1"), 62, 3, false), "dup1", 62},
        {Record(Text("DUP2"), 62, 3, false), "dup2", 62},
        {Record(Text("DUP3"), 62, 3, false), "DUP3", 0},   // more namesakes than Joliet has: its own name
        {Record(Text("OTHER"), 63, 3, false), "OTHER", 0}, // no partner
    };
    for (const Case& c : cases) {
        core::CDiscItem item{};
        item.SetName(std::string_view(reinterpret_cast<const char*>(c.record.data() + 33), c.record[32]));
        core::CExplorerFields fields;
        fields.recordOffset = 1;
        names.Apply(c.record.data(), item, fields);
        EXPECT_EQ(std::string(item.Name()), c.shown);
        EXPECT_EQ(fields.jolietExtent, c.jolietExtent) << c.shown;
        EXPECT_EQ(item.longName != 0, c.jolietExtent != 0) << c.shown;
    }
}

// Many entries naming one directory (damage) cost its sectors once, not once each.
TEST(VolumeNames, EntriesNamingOneDirectoryReadItOnce)
{
    CVolume volume;
    volume.Directory(50, {Record(Ucs2("only"), 52, 2048, true)});
    volume.Directory(52, {Record(Ucs2("x"), 70, 10, false)});
    volume.Directory(31, {Record(Text("X"), 71, 10, false)});
    explore::CVolumeNames names(volume.Reader(), 50, -1, 1);
    const Bytes shared = Record(Text("D"), 31, 2048, true);
    volume.reads = 0;
    for (int i = 0; i < 1000; ++i) {
        core::CDiscItem item{};
        core::CExplorerFields fields;
        names.Apply(shared.data(), item, fields);
    }
    EXPECT_LE(volume.reads, 2);
}

// A supplementary descriptor whose root is the primary root itself gives no names of its own.
TEST(VolumeNames, AJolietTreeThatIsThePrimaryOneNamesNothing)
{
    CVolume volume;
    const Bytes readme = Record(Text("README.TXT"), 60, 7, false);
    volume.Directory(20, {readme});
    explore::CVolumeNames names(volume.Reader(), 20, -1, 1);
    names.recordOffsetOf = [](std::uint32_t sector, std::size_t at) { return sector * 2048 + static_cast<std::uint32_t>(at); };
    core::CDiscItem item{};
    item.SetName("README.TXT");
    core::CExplorerFields fields;
    fields.recordOffset = 20 * 2048 + 68;  // after "." and ".."
    names.Apply(readme.data(), item, fields);
    EXPECT_EQ(std::string(item.Name()), "README.TXT");
    EXPECT_EQ(item.longName, 0);
}

}  // namespace
