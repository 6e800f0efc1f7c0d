/*
 * Checks a registry store that keeps each hive in a .reg text file: typed values, naming and
 * ordering rules, the format read and written, damaged files, competing writers and the choice of
 * folder. The main fixture gives a test a temporary folder, a store on it and a list that the
 * damage handler fills. Tests either write through the store or place file text in the folder,
 * then compare the store's answers with the file's bytes. A second store on the same folder often
 * repeats the reads, since it can know only what reached the disk.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include "platform/CodePage.h"
#include "platform/Registry.h"
#include "tests/platform/TempDir.h"

using namespace platform;

namespace {

constexpr Hive kUser = Hive::CurrentUser;
constexpr Hive kMachine = Hive::LocalMachine;
// Ends with the empty line that follows the header, so a key section can be appended directly.
constexpr std::string_view kHeader = "Windows Registry Editor Version 5.00\n\n";

using Names = std::vector<std::string>;

std::string FileText(const std::string& path)
{
    // Binary mode keeps line breaks and zeros as they are, since tests compare whole files byte
    // for byte. The marker text tells a missing file from an empty one.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return "<missing>";
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string FileName(Hive hive)
{
    return std::string(HiveName(hive)).append(".reg");
}

std::string WithHeader(std::string_view body)
{
    return std::string(kHeader).append(body);
}

// Keeps the order in which the store lists the values, so callers check the order along with the
// names.
Names ValueNames(const CRegistry& store, Hive hive, std::string_view key)
{
    Names names;
    for (const auto& value : store.Values(hive, key))
        names.push_back(value.name);
    return names;
}

Names DirectoryEntries(const std::string& path)
{
    Names names;
    for (const auto& entry : std::filesystem::directory_iterator(path))
        names.push_back(entry.path().filename().string());
    // The directory iterator gives no fixed order; sorting lets callers compare with a literal
    // list, which must be in byte order too.
    std::sort(names.begin(), names.end());
    return names;
}

struct CReport {
    std::string path;
    std::string reason;
};

class Registry : public testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here skips the test body, so no store works on a folder that was not
        // made.
        ASSERT_TRUE(dir.Valid());
        registry.SetDamageHandler(Recorder());
    }

    // The handler appends to the fixture's own list, so several stores given one of these share a
    // single count of reports. It holds the fixture's address and must not outlive it.
    std::function<void(const std::string&, const std::string&)> Recorder()
    {
        return [this](const std::string& path, const std::string& reason) { reports.push_back({path, reason}); };
    }

    std::string HiveFile(Hive hive = kUser) const { return dir / FileName(hive); }

    // Must stay above the store: members are built in declaration order, and the store's
    // initializer reads this folder's path.
    CTempDir dir;
    CRegistry registry{dir.Path()};
    std::vector<CReport> reports;
};

TEST_F(Registry, EachTypeIsWrittenReadBackAndOverwritten)
{
    const std::string key = "Software\\Vendor\\Tool";
    // Quotes, backslashes, line breaks and a zero: the quoted form of the file cannot hold all of them.
    const std::string awkward("C:\\dir \"quoted\"\r\nsecond line\0tail", 34);
    const std::vector<std::uint8_t> bytes{0x00, 0xff, 0x10};
    // The counter wraps after 255, so the 300 bytes hold each byte value at least once, and at
    // three characters a byte they cannot fit on one line of the file.
    std::vector<std::uint8_t> longBytes(300);
    std::iota(longBytes.begin(), longBytes.end(), std::uint8_t{0});
    ASSERT_TRUE(registry.CreateKey(kUser, key));
    // The empty name stands for the key's default value, which the file writes as @ without
    // quotes.
    ASSERT_TRUE(registry.SetString(kUser, key, "", "default"));
    ASSERT_TRUE(registry.SetString(kUser, key, "Text", awkward));
    ASSERT_TRUE(registry.SetString(kUser, key, "Empty", ""));
    ASSERT_TRUE(registry.SetDWord(kUser, key, "Number", 0xdeadbeef));
    ASSERT_TRUE(registry.SetBinary(kUser, key, "Bytes", bytes));
    ASSERT_TRUE(registry.SetBinary(kUser, key, "Long", longBytes));
    ASSERT_TRUE(registry.SetBinary(kUser, key, "None", {}));

    const CRegistry reread(dir.Path());  // sees only the file
    // The writer could answer from memory even if the file were wrong, so the same checks run on a
    // store that has to parse the file.
    for (const CRegistry* store : {static_cast<const CRegistry*>(&registry), &reread}) {
        SCOPED_TRACE(store == &registry ? "writer" : "reader");
        EXPECT_EQ(store->GetString(kUser, key, ""), "default");
        // The length 34 given above also takes in the literal's closing zero, so the text has a
        // zero in the middle and one at the end. Cutting at the first or trimming the last would
        // fail here.
        EXPECT_EQ(store->GetString(kUser, key, "Text"), awkward);
        EXPECT_EQ(store->GetString(kUser, key, "Empty"), "");
        EXPECT_EQ(store->GetDWord(kUser, key, "Number"), 0xdeadbeefu);
        EXPECT_EQ(store->GetBinary(kUser, key, "Bytes"), bytes);
        EXPECT_EQ(store->GetBinary(kUser, key, "Long"), longBytes);
        EXPECT_EQ(store->GetBinary(kUser, key, "None"), std::vector<std::uint8_t>());
        EXPECT_FALSE(store->GetDWord(kUser, key, "Text"));  // another type
        EXPECT_FALSE(store->GetString(kUser, key, "Number"));
        EXPECT_FALSE(store->GetBinary(kUser, key, "Empty"));
        EXPECT_FALSE(store->ValueExists(kUser, key, "Missing"));
        EXPECT_FALSE(store->GetString(kUser, "Software\\Missing", "Text"));
        EXPECT_EQ(ValueNames(*store, kUser, key), (Names{"", "Text", "Empty", "Number", "Bytes", "Long", "None"}));
    }

    // Each pattern begins and ends with a line break, so it has to match a whole line and not a
    // part of one.
    const std::string file = FileText(HiveFile());
    for (const char* line : {"\n@=\"default\"\n", "\n\"Number\"=dword:deadbeef\n", "\n\"Bytes\"=hex:00,ff,10\n",
                             "\n\"None\"=hex:\n", "\n\"Empty\"=\"\"\n"})
        EXPECT_NE(file.find(line), std::string::npos) << line << " in\n" << file;
    // Measures each line without its line break, from one line break to the next.
    std::size_t longest = 0;
    for (std::size_t start = 0, end; (end = file.find('\n', start)) != std::string::npos; start = end + 1)
        longest = std::max(longest, end - start);
    EXPECT_LE(longest, 80u) << "long binary values continue on further lines";

    // Changing the type replaces the value under its name: the old type no longer reads, and the
    // name keeps its second place in the list. The reader has already loaded the file, so it must
    // also notice the new write.
    ASSERT_TRUE(registry.SetDWord(kUser, key, "Text", 7));
    EXPECT_EQ(reread.GetDWord(kUser, key, "Text"), 7u);
    EXPECT_FALSE(reread.GetString(kUser, key, "Text"));
    EXPECT_EQ(ValueNames(reread, kUser, key), (Names{"", "Text", "Empty", "Number", "Bytes", "Long", "None"}));
}

TEST_F(Registry, NamesIgnoreCaseAndKeepTheirFirstSpelling)
{
    ASSERT_TRUE(registry.CreateKey(kUser, "Software\\MyApp"));
    // Finds the existing keys in spite of the other case and adds only Sub; the spellings from the
    // first call stay, as the two lists below show.
    ASSERT_TRUE(registry.CreateKey(kUser, "SOFTWARE\\myapp\\Sub"));
    EXPECT_TRUE(registry.KeyExists(kUser, "software\\MYAPP\\sub"));
    EXPECT_EQ(registry.SubKeys(kUser, ""), Names{"Software"});
    EXPECT_EQ(registry.SubKeys(kUser, "SOFTWARE"), Names{"MyApp"});

    ASSERT_TRUE(registry.SetString(kUser, "software\\myapp", "Value", "1"));
    ASSERT_TRUE(registry.SetString(kUser, "Software\\MyApp", "VALUE", "2"));
    const auto values = registry.Values(kUser, "Software\\MyApp");
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0].name, "Value");
    EXPECT_EQ(values[0].text, "2");
    // The second write, under VALUE, changed the text to 2 but left the name as Value, in the file
    // as well.
    EXPECT_NE(FileText(HiveFile()).find("[HKEY_CURRENT_USER\\Software\\MyApp]\n\"Value\"=\"2\"\n"), std::string::npos);
    EXPECT_TRUE(registry.DeleteValue(kUser, "SOFTWARE\\MYAPP", "vALUE"));
    EXPECT_FALSE(registry.ValueExists(kUser, "Software\\MyApp", "Value"));

    // Second bytes of double-byte characters that equal "A", "a" and "\": neither folded nor split.
    const std::string upper = "\x81\x41", lower = "\x81\x61", backslash = "\x81\x5c";
    for (const std::string& name : {lower, backslash, upper})
        ASSERT_TRUE(registry.CreateKey(kUser, "Software\\" + name));
    // Created as 61, 5c, 41 by second byte, they are listed as 41, 5c, 61. MyApp comes first
    // because M is 4d, below the lead byte 81. Had case been folded inside the pair, upper and
    // lower would be one key.
    EXPECT_EQ(registry.SubKeys(kUser, "Software"), (Names{"MyApp", upper, backslash, lower}));
    EXPECT_TRUE(registry.SubKeys(kUser, "Software\\" + backslash).empty());
    // The file holds UTF-8, so the name has to be converted from the code page before searching
    // for it.
    EXPECT_NE(FileText(HiveFile()).find("[HKEY_CURRENT_USER\\Software\\" + FromSystem(backslash) + "]\n"),
              std::string::npos);
}

TEST_F(Registry, SubkeysSortWithoutCaseValuesKeepCreationOrder)
{
    for (const char* name : {"b", "A", "_x", "C", "a1"})
        ASSERT_TRUE(registry.CreateKey(kUser, std::string("Keys\\") + name));
    // As Windows sorts: letters compare as upper case, so "_" comes after them.
    const Names sorted{"A", "a1", "b", "C", "_x"};
    // The underscore is 5f: above Z (5a) but below a (61). Comparing in lower case would therefore
    // put _x at the front.
    EXPECT_EQ(registry.SubKeys(kUser, "Keys"), sorted);

    // The order goes from z, a, M, q to a, M, q after the deletion, and to a, M, q, Z at the end.
    // Writing A changes the number under a and moves nothing.
    for (const char* name : {"z", "a", "M", "q"})
        ASSERT_TRUE(registry.SetDWord(kUser, "Keys", name, 1));
    ASSERT_TRUE(registry.SetDWord(kUser, "Keys", "A", 2));  // keeps its place
    ASSERT_TRUE(registry.DeleteValue(kUser, "Keys", "z"));
    ASSERT_TRUE(registry.SetDWord(kUser, "Keys", "Z", 3));  // comes back last
    const Names order{"a", "M", "q", "Z"};
    EXPECT_EQ(ValueNames(registry, kUser, "Keys"), order);
    EXPECT_EQ(registry.GetDWord(kUser, "Keys", "a"), 2u);

    const CRegistry reread(dir.Path());
    EXPECT_EQ(reread.SubKeys(kUser, "Keys"), sorted);
    EXPECT_EQ(ValueNames(reread, kUser, "Keys"), order);
}

TEST_F(Registry, DeleteKeyRemovesTheWholeSubtree)
{
    ASSERT_TRUE(registry.CreateKey(kUser, "A\\B\\C"));
    ASSERT_TRUE(registry.CreateKey(kUser, "A\\D"));
    ASSERT_TRUE(registry.SetString(kUser, "A\\B", "v", "x"));
    ASSERT_TRUE(registry.SetString(kUser, "A\\B\\C", "w", "y"));

    EXPECT_TRUE(registry.DeleteKey(kUser, "a\\b"));
    EXPECT_FALSE(registry.KeyExists(kUser, "A\\B"));
    EXPECT_FALSE(registry.KeyExists(kUser, "A\\B\\C"));
    EXPECT_EQ(registry.SubKeys(kUser, "A"), Names{"D"});
    EXPECT_TRUE(registry.DeleteKey(kUser, "A\\B"));  // gone already
    EXPECT_FALSE(registry.DeleteKey(kUser, ""));     // the hive itself
    EXPECT_TRUE(registry.KeyExists(kUser, "A\\D"));

    // Creating the key again must give an empty one. Had the deletion left the old value or subkey
    // in the file, the fresh store would find them here.
    ASSERT_TRUE(registry.CreateKey(kUser, "A\\B"));
    const CRegistry reread(dir.Path());
    EXPECT_TRUE(reread.Values(kUser, "A\\B").empty());
    EXPECT_TRUE(reread.SubKeys(kUser, "A\\B").empty());
    // A section header for the deleted subkey would end in these characters.
    EXPECT_EQ(FileText(HiveFile()).find("\\C]"), std::string::npos);
}

TEST_F(Registry, RefusedWritesLeaveTheFileAsItWas)
{
    ASSERT_TRUE(registry.CreateKey(kUser, "Software\\K"));
    ASSERT_TRUE(registry.SetString(kUser, "Software\\K", "v", "1"));
    const std::string before = FileText(HiveFile());
    const struct {
        const char* label;
        std::function<bool(CRegistry&)> write;
    } refusals[] = {
        {"string into a missing key", [](CRegistry& r) { return r.SetString(kUser, "Software\\Nope", "v", "x"); }},
        {"dword into a missing key", [](CRegistry& r) { return r.SetDWord(kUser, "Software\\Nope", "v", 1); }},
        {"binary into a missing key", [](CRegistry& r) { return r.SetBinary(kUser, "Software\\Nope", "v", {1}); }},
        {"line break in a value name", [](CRegistry& r) { return r.SetString(kUser, "Software\\K", "a\nb", "x"); }},
        {"line break in a key name", [](CRegistry& r) { return r.CreateKey(kUser, "Software\\a\r\nb"); }},
        {"text not in the code page", [](CRegistry& r) { return r.SetString(kUser, "Software\\K", "v", "\x81"); }},
        {"name not in the code page", [](CRegistry& r) { return r.SetDWord(kUser, "Software\\K", "\xff", 1); }},
    };
    // The file is compared and the old value read after each refusal, so a write that changed
    // memory first and failed afterwards would be caught. The text 81 is refused because it is a
    // lead byte without its second byte.
    for (const auto& refusal : refusals) {
        SCOPED_TRACE(refusal.label);
        EXPECT_FALSE(refusal.write(registry));
        EXPECT_EQ(FileText(HiveFile()), before);
        EXPECT_EQ(registry.GetString(kUser, "Software\\K", "v"), "1");
    }
    EXPECT_FALSE(registry.KeyExists(kUser, "Software\\Nope"));
    // The refused writes all went to the user hive and must not create a file for the other one.
    EXPECT_EQ(FileText(HiveFile(kMachine)), "<missing>");
}

TEST_F(Registry, HandWrittenFileIsReadAndWrittenBackInOrder)
{
    // Valid input in forms the store does not write itself: a comment, upper-case and short
    // numbers, a typed hex value, deletions, subkeys out of order and a key whose parent has no
    // section.
    std::string file = R"reg(Windows Registry Editor Version 5.00

; written by hand
[HKEY_CURRENT_USER\Software\Vendor]
@="the default"
"Path"="C:\\Images\\\"new\""
"Quote\"d"="x"
"Count"=dword:0000000A
"Blob"=hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,15,16,\
  17,18,19,1a
"Expand"=hex(2):25,00,41,00,25,00,00,00
"Gone"=-

[-HKEY_CURRENT_USER\Software\Old]
"Ignored"="x"

[HKEY_CURRENT_USER\Software\Vendor\Tool]
"Flag"=dword:1

[HKEY_CURRENT_USER\Software\Vendor\Empty]
)reg";
    // Adds a UTF-8 byte order mark and CR LF line ends, as an editor on Windows may leave them.
    std::string crlf = "\xEF\xBB\xBF";
    for (const char c : file)
        crlf.append(c == '\n' ? "\r\n" : std::string(1, c));
    dir.Write(FileName(kUser), crlf);

    const std::string vendor = "Software\\Vendor";
    // Bytes 00 to 1a, which the file spreads over two lines; the backslash at the end of the first
    // joins them.
    std::vector<std::uint8_t> blob(27);
    std::iota(blob.begin(), blob.end(), std::uint8_t{0});
    EXPECT_EQ(registry.GetString(kUser, vendor, ""), "the default");
    EXPECT_EQ(registry.GetString(kUser, vendor, "Path"), "C:\\Images\\\"new\"");
    EXPECT_EQ(registry.GetString(kUser, vendor, "quote\"D"), "x");
    EXPECT_EQ(registry.GetDWord(kUser, vendor, "Count"), 10u);
    EXPECT_EQ(registry.GetBinary(kUser, vendor, "Blob"), blob);
    // The hex(2) value is read as plain binary, and the rewrite below gives it back as hex without
    // the type number.
    EXPECT_EQ(registry.GetBinary(kUser, vendor, "Expand"), (std::vector<std::uint8_t>{0x25, 0, 0x41, 0, 0x25, 0, 0, 0}));
    EXPECT_EQ(registry.GetDWord(kUser, vendor + "\\Tool", "Flag"), 1u);
    EXPECT_EQ(ValueNames(registry, kUser, vendor), (Names{"", "Path", "Quote\"d", "Count", "Blob", "Expand"}));
    EXPECT_EQ(registry.SubKeys(kUser, vendor), (Names{"Empty", "Tool"}));
    // A section that starts with a minus sign is skipped along with its values; it creates no key.
    EXPECT_FALSE(registry.KeyExists(kUser, "Software\\Old"));
    EXPECT_TRUE(reports.empty());

    // One write puts the whole hive out again in the store's own form.
    ASSERT_TRUE(registry.SetDWord(kUser, vendor, "New", 1));
    // The comment, the deletions, the byte order mark and the CRs are gone, Software has its own
    // section, Empty sorts before Tool and numbers have eight lower-case digits. The first Blob
    // line holds 22 bytes: 11 characters of name and type, 66 of bytes with commas and the
    // backslash make 78. A 23rd byte would make 81, over the limit of 80.
    EXPECT_EQ(FileText(HiveFile()), R"reg(Windows Registry Editor Version 5.00

[HKEY_CURRENT_USER\Software]

[HKEY_CURRENT_USER\Software\Vendor]
@="the default"
"Path"="C:\\Images\\\"new\""
"Quote\"d"="x"
"Count"=dword:0000000a
"Blob"=hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,15,\
  16,17,18,19,1a
"Expand"=hex:25,00,41,00,25,00,00,00
"New"=dword:00000001

[HKEY_CURRENT_USER\Software\Vendor\Empty]

[HKEY_CURRENT_USER\Software\Vendor\Tool]
"Flag"=dword:00000001

)reg");
}

// One row of a parameterized suite. The label becomes part of the test's name, so it may hold only
// letters and digits; the text is the complete file.
struct CVariant {
    const char* label;
    std::string text;
};

// Puts the FF FE mark first and a zero after each character, which gives correct UTF-16 only for
// ASCII input.
std::string Utf16Le(std::string_view ascii)
{
    std::string out = "\xFF\xFE";
    // The two characters go in as a list because appending a C string would stop at the zero.
    for (const char c : ascii)
        out.append({c, '\0'});
    return out;
}

// Adds only the parameter interface: TestWithParam would bring in testing::Test a second time
// beside the fixture's.
class RegistryVariants : public Registry, public testing::WithParamInterface<CVariant> {};

TEST_P(RegistryVariants, AreReadAlike)
{
    dir.Write(FileName(kUser), GetParam().text);
    EXPECT_EQ(registry.GetString(kUser, "Software\\K", "v"), "x");
    // An exact list, so the w lines of the deletion variant must not leave a value behind either.
    EXPECT_EQ(ValueNames(registry, kUser, "Software\\K"), Names{"v"});
    EXPECT_TRUE(reports.empty());
}

// The plain form from which the variants below depart. It must end in a line break, since one
// variant is made by cutting off the last character.
const std::string kPlain = "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\K]\n\"v\"=\"x\"\n";

// The deletion row shows that deletions are skipped and not carried out: K and its value survive a
// section that names K for deletion, and one for another hive is no damage. The blanks row also
// doubles the backslash after the hive name. In the last row, hex(1) with 78,00,00,00 is x and its
// terminator in UTF-16, read as ordinary text.
INSTANTIATE_TEST_SUITE_P(
    Registry, RegistryVariants,
    testing::Values(
        CVariant{"Plain", kPlain},
        CVariant{"Regedit4", "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\K]\n\"v\"=\"x\"\n"},
        CVariant{"NoFinalLineBreak", kPlain.substr(0, kPlain.size() - 1)},
        CVariant{"Blanks", "\n  Windows Registry Editor Version 5.00 \t\n; note\n\n [HKEY_CURRENT_USER\\\\Software\\K]  "
                           "\n\n  \"v\" = \"x\"  \n\n"},
        CVariant{"HiveInLowerCase", "Windows Registry Editor Version 5.00\n[hkey_current_user\\Software\\K]\n\"v\"=\"x\"\n"},
        CVariant{"DeletionsIgnored", kPlain + "\"w\"=-\n[-HKEY_CURRENT_USER\\Software\\K]\n\"w\"=\"y\"\n"
                                              "[-HKEY_LOCAL_MACHINE\\Software]\n"},
        CVariant{"RegeditUtf16", Utf16Le("Windows Registry Editor Version 5.00\r\n\r\n"
                                         "[HKEY_CURRENT_USER\\Software\\K]\r\n\"v\"=\"x\"\r\n")},
        CVariant{"StringAsUtf16", WithHeader("[HKEY_CURRENT_USER\\Software\\K]\n\"v\"=hex(1):78,00,00,00\n")}),
    [](const testing::TestParamInfo<CVariant>& row) { return std::string(row.param.label); });

TEST_F(Registry, MissingOrEmptyFilesAreEmptyHives)
{
    EXPECT_FALSE(registry.KeyExists(kUser, "Software"));
    // The empty path names the hive itself, which exists even without a file.
    EXPECT_TRUE(registry.KeyExists(kUser, ""));
    // A file with no bytes is an empty hive, not damage, although content without a header is.
    dir.Write(FileName(kMachine), "");
    EXPECT_TRUE(registry.SubKeys(kMachine, "").empty());
    EXPECT_TRUE(reports.empty());
    // The list has no lock file either, so reading does not create one.
    EXPECT_EQ(DirectoryEntries(dir.Path()), Names{FileName(kMachine)}) << "reading writes nothing";
}

TEST_F(Registry, ChineseIsCodePageInTheInterfaceAndUtf8InTheFile)
{
    const std::string key = std::string("Software\\").append(ToSystem("光盘工具"));
    const std::string name = ToSystem("名称");
    const std::string text = ToSystem("中文卷标");
    // Makes sure the conversion changes the bytes; otherwise the checks below could not tell the
    // code page from UTF-8.
    ASSERT_NE(text, "中文卷标");
    ASSERT_TRUE(registry.CreateKey(kUser, key));
    ASSERT_TRUE(registry.SetString(kUser, key, name, text));
    EXPECT_EQ(registry.SubKeys(kUser, "Software"), Names{ToSystem("光盘工具")});
    EXPECT_EQ(CRegistry(dir.Path()).GetString(kUser, key, name), text);
    const std::string file = FileText(HiveFile());
    EXPECT_NE(file.find("[HKEY_CURRENT_USER\\Software\\光盘工具]\n\"名称\"=\"中文卷标\"\n"), std::string::npos) << file;
    // The code page bytes must not reach the file as they are.
    EXPECT_EQ(file.find(text), std::string::npos);

    // The other direction: UTF-8 put in the file by hand comes out in the code page, for key, name
    // and text.
    dir.Write(FileName(kMachine), WithHeader("[HKEY_LOCAL_MACHINE\\软件]\n\"键\"=\"值\"\n"));
    EXPECT_EQ(registry.SubKeys(kMachine, ""), Names{ToSystem("软件")});
    EXPECT_EQ(registry.GetString(kMachine, ToSystem("软件"), ToSystem("键")), ToSystem("值"));
}

// Each row is a file with one defect, which has to cost the whole hive and not just the bad line.
class RegistryDamage : public Registry, public testing::WithParamInterface<CVariant> {};

TEST_P(RegistryDamage, IsReportedOnceReadAsEmptyAndKeptOnTheNextWrite)
{
    const std::string& damaged = GetParam().text;
    dir.Write(FileName(kUser), damaged);
    // Most rows hold a valid section for K before the defect, yet none of it may be used. The two
    // reads together give one report.
    EXPECT_FALSE(registry.KeyExists(kUser, "Software\\K"));
    EXPECT_TRUE(registry.SubKeys(kUser, "").empty());
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].path, HiveFile());
    EXPECT_FALSE(reports[0].reason.empty());

    // Damage in one hive's file must leave the other hive fully usable.
    ASSERT_TRUE(registry.CreateKey(kMachine, "Software\\K"));
    ASSERT_TRUE(registry.SetDWord(kMachine, "Software\\K", "v", 5));
    EXPECT_EQ(registry.GetDWord(kMachine, "Software\\K", "v"), 5u);

    // This store reads the same damaged file with a handler of its own, which feeds the same list,
    // so a second report would show in the final count.
    CRegistry other(dir.Path());
    other.SetDamageHandler(Recorder());
    EXPECT_TRUE(other.Values(kUser, "Software\\K").empty());
    EXPECT_EQ(FileText(HiveFile()), damaged) << "reading replaces nothing";

    // The first write to the damaged hive keeps the old bytes under .damaged and starts from an
    // empty hive, so the other store then finds New and nothing else.
    ASSERT_TRUE(registry.CreateKey(kUser, "Software\\New"));
    EXPECT_EQ(FileText(HiveFile() + ".damaged"), damaged);
    EXPECT_EQ(other.SubKeys(kUser, "Software"), Names{"New"});
    EXPECT_EQ(reports.size(), 1u) << "once per file and process, whichever store reads it";
}

// A valid key and value before the defect: a parser that kept what it had read so far would expose
// them and fail the test.
const std::string kGoodStart = WithHeader("[HKEY_CURRENT_USER\\Software\\K]\n\"good\"=\"1\"\n");

// Some defects are narrow: nine digits are one too many for a dword, a comma at the end of a hex
// line promises a byte that does not come, and C3 opens a two-byte UTF-8 character that 28 cannot
// complete.
INSTANTIATE_TEST_SUITE_P(
    Registry, RegistryDamage,
    testing::Values(CVariant{"UnparseableLine", kGoodStart + "good=1\n"},
                    CVariant{"BadEscape", kGoodStart + "\"v\"=\"a\\qb\"\n"},
                    CVariant{"UnterminatedText", kGoodStart + "\"v\"=\"abc\n"},
                    CVariant{"BadHex", kGoodStart + "\"v\"=hex:01,0g\n"},
                    CVariant{"HexCutShort", kGoodStart + "\"v\"=hex:01,\n"},
                    CVariant{"BadDWord", kGoodStart + "\"v\"=dword:123456789\n"},
                    CVariant{"UnknownType", kGoodStart + "\"v\"=qword:1\n"},
                    CVariant{"AnotherHive", kGoodStart + "[HKEY_LOCAL_MACHINE\\Software\\K]\n"},
                    CVariant{"UnclosedKey", kGoodStart + "[HKEY_CURRENT_USER\\Software\n"},
                    CVariant{"InvalidUtf8", kGoodStart + "\"v\"=\"\xC3\x28\"\n"},
                    CVariant{"ValueOutsideAnyKey", WithHeader("\"v\"=\"1\"\n[HKEY_CURRENT_USER\\Software\\K]\n")},
                    CVariant{"NoHeader", "[HKEY_CURRENT_USER\\Software\\K]\n\"good\"=\"1\"\n"}),
    [](const testing::TestParamInfo<CVariant>& row) { return std::string(row.param.label); });

TEST_F(Registry, DefaultDamageReportIsOneLineOnStderr)
{
    // An empty handler brings back the default report, which goes to stderr.
    registry.SetDamageHandler({});
    dir.Write(FileName(kUser), "junk\n");
    // Capturing has to start before the first read, because only that read prints; the second must
    // stay silent, as the count of one line break shows.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(registry.KeyExists(kUser, "Software"));
    EXPECT_FALSE(registry.KeyExists(kUser, "Software"));
    const std::string printed = testing::internal::GetCapturedStderr();
    const std::string start = std::string("zintrax: the settings file ").append(HiveFile()).append(" is damaged (");
    EXPECT_TRUE(printed.starts_with(start)) << printed;
    EXPECT_TRUE(printed.ends_with("); its values are not used\n")) << printed;
    EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1) << printed;
}

TEST_F(Registry, AFailedWriteChangesNothing)
{
    // A damaged file whose copy cannot be kept must not be replaced.
    dir.Write(FileName(kUser), "junk\n");
    // A folder with something in it blocks the name: a file can be neither renamed onto it nor
    // written there.
    std::filesystem::create_directories(HiveFile() + ".damaged/inside");
    EXPECT_FALSE(registry.CreateKey(kUser, "Software\\New"));
    // The refused key must not linger in memory either.
    EXPECT_FALSE(registry.KeyExists(kUser, "Software\\New"));
    EXPECT_EQ(FileText(HiveFile()), "junk\n");

    // Without the lock nothing is written; what is there is still read.
    ASSERT_TRUE(registry.CreateKey(kMachine, "Software\\K"));
    ASSERT_TRUE(registry.SetString(kMachine, "Software\\K", "v", "1"));
    // The earlier writes left a lock file here. A folder in its place cannot be opened for
    // writing, which holds even for root, whom permission bits would not stop.
    std::filesystem::remove(dir / ".lock");
    std::filesystem::create_directory(dir / ".lock");
    EXPECT_FALSE(registry.SetString(kMachine, "Software\\K", "v", "2"));
    EXPECT_EQ(registry.GetString(kMachine, "Software\\K", "v"), "1");
    EXPECT_EQ(DirectoryEntries(dir.Path()),
              (Names{".lock", FileName(kUser), FileName(kUser) + ".damaged", FileName(kMachine)}))
        << "no temporary file is left behind";

    dir.Write("plain-file", "");
    // The store's folder is an ordinary file here, so nothing can be created inside it and the
    // write has to fail.
    CRegistry inFile(dir / "plain-file");
    EXPECT_FALSE(inFile.CreateKey(kUser, "Software"));
}

TEST_F(Registry, FolderIsCreatedPrivateOnTheFirstWrite)
{
    // None of the three levels exists yet, so the write must create the parents too.
    const std::string folder = dir / "a/b/zintrax";
    CRegistry nested(folder);
    EXPECT_FALSE(nested.KeyExists(kUser, "Software"));
    EXPECT_FALSE(std::filesystem::exists(folder));
    ASSERT_TRUE(nested.CreateKey(kUser, "Software"));
    struct stat st {};
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    // The mask leaves only the permission bits, without the file type; 0700 lets in the owner
    // alone.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(CRegistry(folder).KeyExists(kUser, "Software"));
}

// Run both ways because a lock may hold between processes and yet not between two stores in one
// process, as POSIX record locks do.
enum class Writers { Threads, Processes };

class RegistryWriters : public Registry, public testing::WithParamInterface<Writers> {};

TEST_P(RegistryWriters, WritingAtOnceLosesNothing)
{
    constexpr int kWrites = 200;
    const std::string key = "Software\\Shared";
    ASSERT_TRUE(registry.CreateKey(kUser, key));
    // Each writer has its own store, as two programs would: only the folder's lock keeps them apart.
    const auto write = [&](char tag) {
        // Built inside the writer, so each thread or child process opens its own store.
        CRegistry store(dir.Path());
        // Failures are counted and returned rather than asserted, since a test failure recorded in
        // a forked child would never reach the parent.
        int failures = 0;
        for (int i = 0; i < kWrites; ++i)
            failures += store.SetDWord(kUser, key, tag + std::to_string(i), static_cast<std::uint32_t>(i)) ? 0 : 1;
        return failures;
    };
    if (GetParam() == Writers::Threads) {
        // One slot per thread, read only after both joins, so the counters need no lock.
        int failures[2] = {};
        std::thread first([&] { failures[0] = write('a'); });
        std::thread second([&] { failures[1] = write('b'); });
        first.join();
        second.join();
        EXPECT_EQ(failures[0] + failures[1], 0);
    } else {
        pid_t children[2] = {};
        for (int i = 0; i < 2; ++i) {
            children[i] = fork();
            ASSERT_GE(children[i], 0);
            // The child leaves through _exit, which runs no exit handlers and flushes no buffers
            // copied from the parent. Its status is 0 only if all its writes succeeded.
            if (children[i] == 0)
                _exit(write(static_cast<char>('a' + i)) == 0 ? 0 : 1);
        }
        for (const pid_t child : children) {
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            // The exit status has a meaning only if the child ended normally, so that is tested
            // first.
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
    }

    // A write changes the whole file, so a writer that worked from an old copy would erase the
    // other's values. That would show as fewer than 400 names, from a0 to b199, each with its
    // index as number.
    std::map<std::string, std::uint32_t> found;
    for (const auto& value : CRegistry(dir.Path()).Values(kUser, key))
        found[value.name] = value.number;
    EXPECT_EQ(found.size(), 2u * kWrites);
    for (const char tag : {'a', 'b'}) {
        for (int i = 0; i < kWrites; ++i) {
            const auto it = found.find(tag + std::to_string(i));
            ASSERT_NE(it, found.end()) << tag << i;
            EXPECT_EQ(it->second, static_cast<std::uint32_t>(i));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Registry, RegistryWriters, testing::Values(Writers::Threads, Writers::Processes),
                         [](const testing::TestParamInfo<Writers>& row) {
                             return row.param == Writers::Threads ? "Threads" : "Processes";
                         });

TEST_F(Registry, ChangesMadeElsewhereAreSeenAtOnce)
{
    const std::string key = "Software\\K";
    ASSERT_TRUE(registry.CreateKey(kUser, key));
    ASSERT_TRUE(registry.SetString(kUser, key, "v", "1"));
    // Makes the store load the hive, so the next reads can show whether it clings to old content.
    EXPECT_EQ(registry.GetString(kUser, key, "v"), "1");

    CRegistry other(dir.Path());
    ASSERT_TRUE(other.SetString(kUser, key, "v", "2"));
    EXPECT_EQ(registry.GetString(kUser, key, "v"), "2");
    ASSERT_TRUE(other.DeleteKey(kUser, key));
    EXPECT_FALSE(registry.KeyExists(kUser, key));

    // Rewritten in place with the same size and time stamp (as "cp -p" does, or as a coarse file
    // clock makes it): nothing in the file's status tells the change.
    const auto handWrite = [&](const char* text) {
        // The texts passed are one character long, so the files have the same size.
        dir.Write(FileName(kUser), WithHeader(std::string("[HKEY_CURRENT_USER\\Software\\K]\n\"v\"=\"") + text + "\"\n"));
    };
    handWrite("3");
    // This read has to come between the two writes; without it the store would hold no old text to
    // return by mistake.
    EXPECT_EQ(registry.GetString(kUser, key, "v"), "3");
    struct stat before {};
    ASSERT_EQ(stat(HiveFile().c_str(), &before), 0);
    handWrite("4");
    // Puts back both times to the nanosecond. Size and modification time now match the first text,
    // so a store that compared only those would still answer 3.
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, HiveFile().c_str(), times, 0), 0);
    EXPECT_EQ(registry.GetString(kUser, key, "v"), "4");
}

// The three variables to set, where a null pointer removes one and an empty string sets it to
// nothing, and the folder that must result.
struct CEnvironment {
    const char* label;
    const char* registryDir;  // nullptr: unset
    const char* configHome;
    const char* home;
    const char* expected;
};

// GoogleTest runs suites whose names end in DeathTest before the others, so the child is forked
// before other tests have started threads.
class RegistryInstanceDeathTest : public testing::TestWithParam<CEnvironment> {};

TEST_P(RegistryInstanceDeathTest, FolderComesFromTheEnvironment)
{
    // In a child process: the process's store is made once, on its first use.
    const CEnvironment& env = GetParam();
    // The variables are set in the child before the first call of Instance, and the parent's
    // environment stays as it was. The folder is printed so that a failure shows what was chosen;
    // the empty pattern accepts any output.
    EXPECT_EXIT(
        {
            const auto set = [](const char* name, const char* value) {
                if (value != nullptr)
                    setenv(name, value, 1);
                else
                    unsetenv(name);
            };
            set("ZINTRAX_REGISTRY_DIR", env.registryDir);
            set("XDG_CONFIG_HOME", env.configHome);
            set("HOME", env.home);
            const std::string& folder = CRegistry::Instance().Folder();
            std::fprintf(stderr, "folder %s\n", folder.c_str());
            std::exit(folder == env.expected ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

// ZINTRAX_REGISTRY_DIR wins and is used as it stands, then XDG_CONFIG_HOME with zintrax added,
// then .config/zintrax under HOME. An empty value counts as unset, and a relative XDG_CONFIG_HOME
// such as cfg is passed over.
INSTANTIATE_TEST_SUITE_P(
    Registry, RegistryInstanceDeathTest,
    testing::Values(CEnvironment{"RegistryDir", "/r/dir", "/cfg", "/home/u", "/r/dir"},
                    CEnvironment{"EmptyRegistryDir", "", "/cfg", "/home/u", "/cfg/zintrax"},
                    CEnvironment{"ConfigHome", nullptr, "/cfg", "/home/u", "/cfg/zintrax"},
                    CEnvironment{"EmptyConfigHome", nullptr, "", "/home/u", "/home/u/.config/zintrax"},
                    CEnvironment{"RelativeConfigHome", nullptr, "cfg", "/home/u", "/home/u/.config/zintrax"}),
    [](const testing::TestParamInfo<CEnvironment>& row) { return std::string(row.param.label); });

}  // namespace
