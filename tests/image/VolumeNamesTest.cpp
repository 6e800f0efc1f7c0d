// The pure parts of the Joliet and Rock Ridge trees: Joliet names made from disk names, their
// uniqueness within a directory, and the SUSP entries whose lengths the layout depends on.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "image/JolietTree.h"
#include "image/RockRidge.h"
#include "platform/CodePage.h"

namespace {

using image::joliet::MakeUnique;
using image::joliet::NameOf;

TEST(JolietNames, FromDiskNames)
{
    struct {
        const char* disk;
        std::size_t limit;
        std::u16string expected;
    } cases[] = {
        {"Mixed Case.Txt", 64, u"Mixed Case.Txt"},
        {"中文名字.txt", 64, u"中文名字.txt"},
        {"a*b:c;d?e\\f\x01g", 64, u"a_b_c_d_e_f_g"},                                 // forbidden characters
        {"\xff\xfe.txt", 64, u"\xfffd\xfffd.txt"},                                    // not UTF-8
        // One U+FFFD for a whole sequence that is overlong, a surrogate or beyond U+10FFFF, one for
        // each byte of a sequence cut off or broken by a byte that does not continue it.
        {"a\xc0\x80" "b", 64, u"a\xfffd" "b"},
        {"\xed\xa0\x80\xf5\x80\x80\x80", 64, u"\xfffd\xfffd"},
        {"\xe4\xb8" "A\xe4\xb8", 64, u"\xfffd\xfffd" "A\xfffd\xfffd"},
        {"\xe4\xb8\xad\x80", 64, u"\x4e2d\xfffd"},
        {"\xf0\x9f\x98\x80.txt", 64, u"\xd83d\xde00.txt"},                            // beyond the basic plane
        {"abcdefghij.extension", 14, u"abcd.extension"},                             // the extension kept
        {"abcdefghij.extension", 8, u"abcdefgh"},                                    // unless it cannot be
        {"abcdefghij", 8, u"abcdefgh"},
        {"\xf0\x9f\x98\x80\xf0\x9f\x98\x80\xf0\x9f\x98\x80", 5, u"\xd83d\xde00\xd83d\xde00"},  // no half pair
    };
    for (const auto& c : cases)
        EXPECT_EQ(NameOf(c.disk, c.limit), c.expected) << c.disk;
    EXPECT_EQ(NameOf(std::string(100, 'n'), image::joliet::kNameUnits).size(), 64u);
    EXPECT_EQ(NameOf(std::string(110, 'n'), image::joliet::kLongNameUnits).size(), 103u);
}

// The volume label of the supplementary descriptor, which the writer and the explorer's rename
// both take from here: whole characters, at most 16 code units.
TEST(JolietNames, LabelTakesWholeCharactersUpToSixteenUnits)
{
    const std::string smiley = platform::ToSystem("\xf0\x9f\x98\x80");
    EXPECT_EQ(image::joliet::LabelOf(platform::ToSystem("中文盘")), u"中文盘");
    EXPECT_EQ(image::joliet::LabelOf(std::string(20, 'L')), std::u16string(16, u'L'));
    EXPECT_EQ(image::joliet::LabelOf(std::string(14, 'L') + smiley), std::u16string(14, u'L') + u"\xd83d\xde00");
    EXPECT_EQ(image::joliet::LabelOf(std::string(15, 'L') + smiley), std::u16string(15, u'L'));  // no half pair
    EXPECT_EQ(image::joliet::LabelOf(""), u"");
}

TEST(JolietNames, NamesakesAreNumbered)
{
    std::vector<std::u16string> names = {u"aaaaaaaa.txt", u"aaaaaaaa.txt", u"aaaaaaaa.txt", u"b", u"aaaaaa~1.txt"};
    MakeUnique(names, 12);
    EXPECT_EQ(names, (std::vector<std::u16string>{u"aaaaaaaa.txt", u"aaaaaa~2.txt", u"aaaaaa~3.txt", u"b",
                                                  u"aaaaaa~1.txt"}));
}

TEST(RockRidgeEntries, LengthsAndContinuation)
{
    EXPECT_EQ(image::rr::SharingProtocol().size(), 7u);
    EXPECT_EQ(image::rr::PosixAttributes({}).size(), 44u);
    EXPECT_EQ(image::rr::Timestamps({}).size(), 26u);
    std::vector<std::string> nm;
    image::rr::AlternateName(std::string(255, 'x'), nm);
    ASSERT_EQ(nm.size(), 2u);  // 250 bytes and 5, the first continued
    EXPECT_EQ(static_cast<unsigned char>(nm[0][2]), 255);
    EXPECT_EQ(nm[0][4], 1);
    EXPECT_EQ(nm[1], std::string("NM\x0a\x01\x00xxxxx", 10));
}

TEST(RockRidgeEntries, SymbolicLinkComponents)
{
    std::vector<std::string> sl;
    image::rr::SymbolicLink("/usr/../lib/./x", sl);
    ASSERT_EQ(sl.size(), 1u);
    // root, "usr", parent, "lib", current, "x"
    EXPECT_EQ(sl[0], std::string("SL\x18\x01\x00"
                                 "\x08\x00"
                                 "\x00\x03usr"
                                 "\x04\x00"
                                 "\x00\x03lib"
                                 "\x02\x00"
                                 "\x00\x01x",
                                 24));
    sl.clear();
    image::rr::SymbolicLink(std::string(300, 'p'), sl);  // one long component: continued
    ASSERT_EQ(sl.size(), 2u);
    EXPECT_EQ(sl[0][4], 1);
    EXPECT_EQ(sl[0][5], 1);  // the component continues in the next entry
    EXPECT_EQ(sl[0].substr(sl[0].size() - 2), std::string("\x01\x00", 2));  // and the entry ends joined
    EXPECT_EQ(static_cast<unsigned char>(sl[1][6]), 300 - 246);
}

// Entries that do not fit a record go to continuation areas that never cross a sector: a CE entry
// at the end of each area leads to the next.
TEST(RockRidgeEntries, ContinuationAreasStayInsideSectors)
{
    image::CContinuations areas;
    std::vector<std::string> entries(12, std::string("NM") + std::string(1, char(250)) + std::string(247, 'n'));
    for (auto& e : entries)
        e[3] = 1;
    const auto field = image::PlaceSystemUse(entries, 100, areas);
    EXPECT_EQ(field.ceAt, 0);  // not even one entry fits beside its CE entry
    EXPECT_EQ(field.bytes.size(), image::kContinuationEntryBytes);
    EXPECT_EQ(areas.Sectors(), 2u);  // 8 entries and a CE in the first, 4 in the second
    const auto bytes = areas.Relocated(100);
    ASSERT_EQ(bytes.size(), 4096u);
    const std::uint8_t* ce = bytes.data() + 8 * 250;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(ce), 2), "CE");
    EXPECT_EQ(ce[4], 101);  // the second area's sector, relocated
}

}  // namespace
