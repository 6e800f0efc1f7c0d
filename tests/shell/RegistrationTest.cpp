/*
 * Checks what registering the program leaves behind and what removing it takes away, in the
 * registry and in the desktop's share folder. The registry tests run on a fixture whose registry
 * lives in a temporary folder, and compare either whole hives through Dump or single keys. The
 * desktop test writes real files below that folder, while a recording object stands in for
 * starting processes. The last test covers the quoting of one Exec argument. Tests of removal
 * first register, so that there is something to remove.
 */
#include "shell/Registration.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/CodePage.h"
#include "shell/DesktopFiles.h"
#include "tests/platform/TempDir.h"
#include "tests/support/DesktopFakes.h"

namespace {

using platform::Hive;
using Lines = std::vector<std::string>;

// Every key of a hive with its values, one line each: "key|name=value", "key" for a key without
// values; binary as hex, texts in UTF-8.
Lines Dump(const platform::CRegistry& r, Hive hive, const std::string& key = "")
{
    Lines out;
    for (const auto& sub : r.SubKeys(hive, key)) {
        // The top level has the empty key, and joining it like the others would put a backslash in
        // front of each name.
        const std::string path = key.empty() ? sub : key + "\\" + sub;
        const auto values = r.Values(hive, path);
        // Without this line a key that has no values would not show up, and a leftover one would
        // go unnoticed.
        if (values.empty())
            out.push_back(path);
        for (const auto& v : values) {
            std::ostringstream text;
            // Each byte is followed by a blank, the last one included, so the bytes 1, 0, 0, 0
            // read "1 0 0 0 " in the expected lines.
            if (v.type == platform::RegType::Binary)
                for (const auto b : v.bytes)
                    text << std::hex << int(b) << ' ';
            else if (v.type == platform::RegType::DWord)
                text << v.number;
            else
                text << platform::FromSystem(v.text);
            // The value with an empty name is the key's default one, shown as "@".
            out.push_back(path + "|" + (v.name.empty() ? "@" : v.name) + "=" + text.str());
        }
        // Subkeys follow directly after their parent's own lines, before the next key of the same
        // level.
        const Lines below = Dump(r, hive, path);
        out.insert(out.end(), below.begin(), below.end());
    }
    return out;
}

// The test framework builds a new object of this class for each test, so they all start with an
// empty registry in a new folder.
class Registration : public ::testing::Test {
protected:
    // Has to stand before the registry: members are set up in order, and the registry takes its
    // path from here. They go in reverse, so the registry is gone before its folder.
    CTempDir dir;
    platform::CRegistry registry{dir.Path()};
    shell::CRegistrationInfo info{"/opt/zintrax/bin/zintrax", "/opt/zintrax/bin/zintrax", true};
};

TEST_F(Registration, InstallLeavesExactlyTheListedKeys)
{
    shell::RegisterShellTypes(registry, info);
    // The whole hive is compared, so a key too many fails as surely as a missing one. Lines
    // without "|" are keys that hold no values.
    EXPECT_EQ(Dump(registry, Hive::ClassesRoot),
              (Lines{".XCD|@=ZintraX.Document",
                     ".YCD|@=ZintraX.Assistant",
                     "ZintraX.Assistant|@=光盘助手文件",
                     "ZintraX.Assistant|NeverShowExt=",
                     "ZintraX.Assistant|EditFlags=1 0 0 0 ",
                     "ZintraX.Assistant\\DefaultIcon|@=%1",
                     "ZintraX.Assistant\\Shell",
                     "ZintraX.Assistant\\Shell\\Edit|@=编辑(&E)",
                     "ZintraX.Assistant\\Shell\\Edit\\Command|@=/opt/zintrax/bin/zintrax /EDIT \"%1\"",
                     "ZintraX.Assistant\\Shell\\Open|@=打开(&O)",
                     "ZintraX.Assistant\\Shell\\Open\\Command|@=/opt/zintrax/bin/zintrax /RUN \"%1\"",
                     "ZintraX.Document|@=ZintraX 文档",
                     "ZintraX.Document\\DefaultIcon|@=/opt/zintrax/bin/zintrax,1",
                     "ZintraX.Document\\Shell",
                     "ZintraX.Document\\Shell\\Open",
                     "ZintraX.Document\\Shell\\Open\\Command|@=/opt/zintrax/bin/zintrax \"%1\""}));
    // Registering must not touch the user's own settings.
    EXPECT_EQ(Dump(registry, Hive::CurrentUser), Lines{});
}

TEST_F(Registration, InstallKeepsAnotherOwnerOfXcdAndDropsPrintVerbs)
{
    // State left from before, which has to be in place when the types are registered. Creating a
    // deep key also creates its parents, so Print and PrintTo exist here.
    for (const char* key : {".XCD\\ShellNew", "ZintraX.Document\\Shell\\Print\\Command", "ZintraX.Document\\Shell\\PrintTo\\Command"})
        registry.CreateKey(Hive::ClassesRoot, key);
    registry.SetString(Hive::ClassesRoot, ".XCD", "", "Other.Program");
    info.hasSecondIcon = false;
    shell::RegisterShellTypes(registry, info);
    // A default value that is already there wins over ours, so the other program keeps the file
    // type.
    EXPECT_EQ(registry.GetString(Hive::ClassesRoot, ".XCD", ""), "Other.Program");
    // ShellNew goes even though the file type itself stays with the other program.
    EXPECT_FALSE(registry.KeyExists(Hive::ClassesRoot, ".XCD\\ShellNew"));
    EXPECT_FALSE(registry.KeyExists(Hive::ClassesRoot, "ZintraX.Document\\Shell\\Print"));
    EXPECT_FALSE(registry.KeyExists(Hive::ClassesRoot, "ZintraX.Document\\Shell\\PrintTo"));
    // With hasSecondIcon off the document falls back to icon 0; the test above expects icon 1.
    EXPECT_EQ(registry.GetString(Hive::ClassesRoot, "ZintraX.Document\\DefaultIcon", ""), "/opt/zintrax/bin/zintrax,0");
}

TEST_F(Registration, UninstallRemovesTypesAndBuilderSettingsOnly)
{
    const std::string root = "Software\\Oskar Veldane\\ZintraX";
    for (const char* sub : {"\\ZINTRA Extension\\Settings", "\\ZINTRA Extension\\Recent File List", "\\ZINTRA Explorer",
                            "\\ZINTRA Assistant"})
        registry.CreateKey(Hive::CurrentUser, root + sub);
    // Gives one of the kept keys a value, so that the dump below shows the values survive along
    // with their key.
    registry.SetDWord(Hive::CurrentUser, root + "\\ZINTRA Assistant", "CDType", 2);
    registry.CreateKey(Hive::LocalMachine, root + "\\ZINTRA Extension");
    // A file type of somebody else, which must still be there at the end.
    registry.CreateKey(Hive::ClassesRoot, ".txt");
    shell::RegisterShellTypes(registry, info);

    shell::UnregisterShellTypes(registry);
    // Our own ".XCD" and ".YCD" are gone with the types, and the foreign key is all that is left.
    EXPECT_EQ(Dump(registry, Hive::ClassesRoot), Lines{".txt"});
    // Both subkeys of "ZINTRA Extension" went with it, while the settings of the explorer and the
    // assistant stay, and so do the keys above them.
    EXPECT_EQ(Dump(registry, Hive::CurrentUser),
              (Lines{"Software", "Software\\Oskar Veldane", "Software\\Oskar Veldane\\ZintraX",
                     "Software\\Oskar Veldane\\ZintraX\\ZINTRA Assistant|CDType=2",
                     "Software\\Oskar Veldane\\ZintraX\\ZINTRA Explorer"}));
    EXPECT_FALSE(registry.KeyExists(Hive::LocalMachine, root + "\\ZINTRA Extension"));
    shell::UnregisterShellTypes(registry);  // nothing left to remove is no failure
}

TEST_F(Registration, DesktopEntriesAndMimePackageComeAndGo)
{
    testing_support::CEventLog log(dir / "events.log");
    testing_support::CRecordingProcesses processes(log, false);
    const shell::CDesktopPaths paths{dir / "share"};
    // The blank in the path forces quotes in the Exec lines checked below.
    info.program = "/opt/my tools/zintrax";
    ASSERT_TRUE(shell::RegisterDesktop(paths, info, processes));
    // A file that cannot be opened reads as an empty text, so a missing one makes the searches
    // below fail.
    auto read = [&](const char* name) {
        std::ifstream in(dir / (std::string("share/") + name));
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string assistant = read("applications/zintrax-assistant.desktop");
    // One file carries both verbs: /RUN for opening and /EDIT for the extra action.
    EXPECT_NE(assistant.find("\nExec=\"/opt/my tools/zintrax\" /RUN %f\n"), std::string::npos) << assistant;
    EXPECT_NE(assistant.find("\nExec=\"/opt/my tools/zintrax\" /EDIT %f\n"), std::string::npos) << assistant;
    EXPECT_NE(assistant.find("MimeType=application/x-zintrax-assistant;"), std::string::npos);
    EXPECT_NE(read("applications/zintrax.desktop").find("MimeType=application/x-zintrax-document;"), std::string::npos);
    const std::string mime = read("mime/packages/zintrax.xml");
    EXPECT_NE(mime.find("<glob pattern=\"*.ycd\"/>"), std::string::npos);
    EXPECT_NE(mime.find("<glob pattern=\"*.xcd\"/>"), std::string::npos);

    // The desktop's caches are refreshed with its tools where they exist.
    if (platform::IsExecutableInPath("update-mime-database")) {
        // The first process waited for is the one examined, so there has to be one. On a machine
        // without the tool this check is skipped.
        ASSERT_FALSE(processes.waited.empty());
        EXPECT_EQ(processes.waited[0].argv, (Lines{"update-mime-database", dir / "share/mime"}));
    }

    // Every file of the installation's table, as it stands there.
    for (const shell::CDesktopFile& file : shell::DesktopFiles("\"/opt/my tools/zintrax\""))
        EXPECT_EQ(read(file.path.c_str()), file.text) << file.path;

    ASSERT_TRUE(shell::UnregisterDesktop(paths, processes));
    // These names are spelled out, so the check would still mean something if DesktopFilePaths
    // returned too little.
    for (const char* name : {"applications/zintrax.desktop", "applications/zintrax-assistant.desktop", "mime/packages/zintrax.xml"})
        EXPECT_FALSE(std::filesystem::exists(dir / (std::string("share/") + name))) << name;
    for (const std::string& name : shell::DesktopFilePaths())
        EXPECT_FALSE(std::filesystem::exists(dir / ("share/" + name))) << name;
}

TEST(DesktopExec, ArgumentsAreQuotedAsTheEntryFormatWants)
{
    struct CRow {
        const char* text;
        const char* exec;
    };
    // A blank puts the whole argument in quotes, and "%" is doubled because it starts a field
    // code. Inside the quotes "$" and the quote character get two backslashes: one from quoting
    // the argument, which the entry's own string escaping then doubles. "/opt/$HOME/z" thus holds
    // two backslashes before the "$" in the file.
    for (const CRow& r : {CRow{"/usr/bin/zintrax", "/usr/bin/zintrax"}, CRow{"/opt/a b/z", "\"/opt/a b/z\""},
                          CRow{"/opt/$HOME/z", "\"/opt/\\\\$HOME/z\""}, CRow{"/opt/100%/z", "/opt/100%%/z"},
                          CRow{"/opt/say \"hi\"/z", "\"/opt/say \\\\\"hi\\\\\"/z\""}})
        EXPECT_EQ(shell::DesktopExecArgument(r.text), r.exec) << r.text;
}

}  // namespace
