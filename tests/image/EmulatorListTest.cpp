/*
 * Checks how the image engines enter a finished image into the registry lists of drive emulators:
 * one test for each of four list formats, one with parallel processes and one with a damaged
 * store. A test prepares the keys it needs through the shared CRegistry instance, lets
 * AddToEmulatorList run on a path and reads the result back through the same instance. The store's
 * folder must be set before that instance is first used. As the store outlives a single test, the
 * fixture clears both hives before the next one.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>

#include "image/Containers.h"
#include "platform/Registry.h"
#include "tests/platform/TempDir.h"
#include "tests/support/ScriptedHost.h"

namespace {

using platform::CRegistry;
using platform::Hive;

// The engines use the process's store: point it at a folder of this test run before its first use.
class RegistryFolder : public ::testing::Environment {
public:
    // The last argument 1 replaces a value inherited from the caller's environment, so the run
    // cannot write into another store. Forked children inherit the setting.
    void SetUp() override { setenv("ZINTRAX_REGISTRY_DIR", dir.Path().c_str(), 1); }
    CTempDir dir;
};
// Initializing this variable registers the environment before main runs the tests. GoogleTest
// takes ownership of the object, so nothing here deletes it.
const auto* const folder = ::testing::AddGlobalTestEnvironment(new RegistryFolder);

class EmulatorList : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The tests write under both spellings of the top key, so both are removed from both
        // hives.
        for (Hive h : {Hive::CurrentUser, Hive::LocalMachine})
            for (const char* top : {"Software", "SOFTWARE"})
                registry.DeleteKey(h, top);
    }
    // Whether the engine reports the image listed afterwards.
    template <class Engine>
    bool Listed(const std::string& path, const std::string& label = "DISC", std::uint32_t dataSize = 3 << 20)
    {
        // What a finished build leaves in the engine: the label and the volume's size.
        struct CBuilt : Engine {
            CBuilt(host::IHost& hostRef, const std::string& built, std::uint32_t bytes) : Engine(hostRef)
            {
                // The base is a template parameter, so its members are found only through this->.
                this->volumeLabel = built;
                this->dataSize = bytes;
            }
        } engine(host, label, dataSize);
        engine.imagePath = path;
        return engine.AddToEmulatorList();
    }
    // True means that nothing failed, not that an entry was made: the first two calls of the FCD
    // test pass here although they write nothing.
    template <class Engine>
    void Add(const std::string& path, const std::string& label = "DISC", std::uint32_t dataSize = 3 << 20)
    {
        EXPECT_TRUE(Listed<Engine>(path, label, dataSize));
    }
    CRegistry& registry = CRegistry::Instance();
    testing_support::CScriptedHost host;
};

TEST_F(EmulatorList, FcdAppendsToTheFirstContainerIndexOnce)
{
    // The list is a single string of paths joined by semicolons. The engine extends it but creates
    // neither the key nor the value.
    const char* key = "SOFTWARE\\Microtest\\Virtual CD-ROM";
    Add<image::CZintraFCD>("/img/a.fcd");  // no key: nothing
    ASSERT_TRUE(registry.CreateKey(Hive::LocalMachine, key));
    Add<image::CZintraFCD>("/img/a.fcd");  // no ContainerIndex value: nothing
    EXPECT_FALSE(registry.ValueExists(Hive::LocalMachine, key, "ContainerIndex"));
    registry.SetString(Hive::LocalMachine, key, "ContainerIndex", "/img/old.fcd");
    Add<image::CZintraFCD>("/img/a.fcd");
    Add<image::CZintraFCD>("/IMG/A.FCD");  // listed already, whatever the case
    EXPECT_EQ(registry.GetString(Hive::LocalMachine, key, "ContainerIndex"), "/img/old.fcd;/img/a.fcd");
}

TEST_F(EmulatorList, VcdRefreshesItsNumberedKey)
{
    const std::string list = "Software\\FarStone\\VirtualDrive\\0100\\Vcds";
    ASSERT_TRUE(registry.CreateKey(Hive::LocalMachine, list + "\\0003"));
    registry.SetString(Hive::LocalMachine, list + "\\0003", "Fname", "/img/other.vcd");
    // Were 9999 counted, the next number would not fit four digits. The new key is 0004: numbering
    // goes on after 0003 and leaves the gap below it unfilled.
    ASSERT_TRUE(registry.CreateKey(Hive::LocalMachine, list + "\\9999"));  // does not count
    Add<image::CZintraVCD>("/img/a.vcd", "TITLE", 3 * 1048576 + 1);
    // The same path again finds 0004 by its Fname and rewrites it, so the title changes and no
    // 0005 appears.
    Add<image::CZintraVCD>("/img/a.vcd", "TITLE2");
    EXPECT_EQ(registry.SubKeys(Hive::LocalMachine, list), (std::vector<std::string>{"0003", "0004", "9999"}));
    const std::string key = list + "\\0004";
    EXPECT_EQ(registry.GetString(Hive::LocalMachine, key, "Fname"), "/img/a.vcd");
    EXPECT_EQ(registry.GetString(Hive::LocalMachine, key, "Title"), "TITLE2");
    // The second call passes 3 << 20 = 3145728 bytes, which is 3 units of 1048576.
    EXPECT_EQ(registry.GetDWord(Hive::LocalMachine, key, "Mbytes"), 3u);
    EXPECT_EQ(registry.GetDWord(Hive::LocalMachine, key, "InUse"), 0u);
    EXPECT_EQ(registry.GetString(Hive::LocalMachine, key, "DflDrive"), "");
    const auto values = registry.Values(Hive::LocalMachine, key);
    // Stops the test on a mismatch, so that values[0] below is not read from an empty list.
    ASSERT_EQ(values.size(), 7u);
    EXPECT_EQ(values[0].name, "Date");
}

TEST_F(EmulatorList, CdiWritesItsRecordOnce)
{
    // The key is not created beforehand: unlike the FCD engine, this one makes its list itself.
    // The value's name is the image path.
    const char* key = "Software\\Paragon Software\\Virtual CD Shell\\CDs";
    Add<image::CZintraCDI>("/img/a.cdi", "LBL");
    Add<image::CZintraCDI>("/img/a.cdi", "OTHER");  // keeps the existing value
    const auto data = registry.GetBinary(Hive::CurrentUser, key, "/img/a.cdi");
    ASSERT_TRUE(data);
    // 73 bytes before the label, 3 for "LBL" and 1 for the closing zero. Had the second call
    // written "OTHER", it would be 79.
    ASSERT_EQ(data->size(), 77u);
    EXPECT_EQ((*data)[0], 77);
    EXPECT_EQ(std::string(data->begin() + 73, data->end()), std::string("LBL") + '\0');
    EXPECT_TRUE(std::all_of(data->begin() + 4, data->begin() + 73, [](std::uint8_t b) { return b == 0; }));
}

TEST_F(EmulatorList, VaporCdTakesAFreeSlotOrTheNextNumber)
{
    const char* key = "Software\\NounName\\VaporCD\\Mount";
    ASSERT_TRUE(registry.CreateKey(Hive::CurrentUser, key));
    registry.SetString(Hive::CurrentUser, key, "hist1", "/img/x.VaporCD");
    registry.SetString(Hive::CurrentUser, key, "hist7", "/img/y.VaporCD");
    // With hist1 and hist7 filled, the entry goes to hist8, one past the highest number, not to
    // the unused hist2.
    Add<image::CZintraVaporCD>("/img/a.VaporCD");
    // An emptied value counts as a free slot and is taken before a new number, so b goes to hist1
    // and not to hist9.
    registry.SetString(Hive::CurrentUser, key, "hist1", "");
    Add<image::CZintraVaporCD>("/img/b.VaporCD");
    // Differs from hist1's path only in case, so it adds nothing and three values remain.
    Add<image::CZintraVaporCD>("/img/B.vaporcd");
    EXPECT_EQ(registry.GetString(Hive::CurrentUser, key, "hist8"), "/img/a.VaporCD");
    EXPECT_EQ(registry.GetString(Hive::CurrentUser, key, "hist1"), "/img/b.VaporCD");
    EXPECT_EQ(registry.Values(Hive::CurrentUser, key).size(), 3u);
}

// Several programs entering images at once: each choice of a free number or slot and its write
// are one step, so no entry is lost and no number is taken twice.
TEST_F(EmulatorList, ParallelProgramsLoseNoEntry)
{
    const std::string vcds = "Software\\FarStone\\VirtualDrive\\0100\\Vcds";
    const char* mount = "Software\\NounName\\VaporCD\\Mount";
    ASSERT_TRUE(registry.CreateKey(Hive::LocalMachine, vcds));
    ASSERT_TRUE(registry.CreateKey(Hive::CurrentUser, mount));
    constexpr int kPrograms = 4, kEach = 12;
    std::vector<pid_t> children;
    for (int p = 0; p < kPrograms; ++p) {
        // The children share the store through its files; the registry object in memory is a
        // separate copy in each process.
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            testing_support::CScriptedHost childHost;
            bool ok = true;
            for (int i = 0; i < kEach; ++i) {
                const std::string name = "/img/p" + std::to_string(p) + "-" + std::to_string(i);
                image::CZintraVCD vcd(childHost);
                vcd.imagePath = name + ".vcd";
                image::CZintraVaporCD vapor(childHost);
                vapor.imagePath = name + ".VaporCD";
                // ok stands last so that an earlier failure does not keep the later images from
                // being entered.
                ok = vcd.AddToEmulatorList() && vapor.AddToEmulatorList() && ok;
            }
            // Leaves without returning into the test runner, which would go on with the remaining
            // tests in the child. The exit code carries the result, as a failed expectation here
            // would not reach the parent.
            _exit(ok ? 0 : 1);
        }
        children.push_back(pid);
    }
    // The lists are read after the children have ended. A child killed by a signal fails too.
    for (const pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    std::set<std::string> vcdFiles, vaporFiles, vaporSlots;
    for (const auto& key : registry.SubKeys(Hive::LocalMachine, vcds))
        if (const auto file = registry.GetString(Hive::LocalMachine, vcds + "\\" + key, "Fname"))
            vcdFiles.insert(*file);
    for (const auto& value : registry.Values(Hive::CurrentUser, mount)) {
        vaporFiles.insert(value.text);
        vaporSlots.insert(value.name);
    }
    // 4 * 12 = 48 keys; two programs taking the same number would leave fewer.
    EXPECT_EQ(registry.SubKeys(Hive::LocalMachine, vcds).size(), std::size_t(kPrograms * kEach));
    EXPECT_EQ(vaporSlots.size(), std::size_t(kPrograms * kEach));
    for (int p = 0; p < kPrograms; ++p)
        for (int i = 0; i < kEach; ++i) {
            const std::string name = "/img/p" + std::to_string(p) + "-" + std::to_string(i);
            EXPECT_EQ(vcdFiles.count(name + ".vcd"), 1u) << name;
            EXPECT_EQ(vaporFiles.count(name + ".VaporCD"), 1u) << name;
        }
}

// A damaged registry file reads as empty: nothing can be entered, which the engine says, and the
// file is left as it was for the user to look at.
TEST_F(EmulatorList, DamagedRegistryFileEntersNothingAndSaysSo)
{
    // The list exists before the damage, so a missing key cannot be the reason for the refusal.
    ASSERT_TRUE(registry.CreateKey(Hive::CurrentUser, "Software\\NounName\\VaporCD\\Mount"));
    const std::string file = registry.Folder() + "/HKEY_CURRENT_USER.reg";
    const std::string damaged = "not a registry file\n[broken";
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before an engine reads it.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << damaged;
    registry.SetDamageHandler([](const std::string&, const std::string&) {});
    EXPECT_FALSE(Listed<image::CZintraVaporCD>("/img/a.VaporCD"));
    EXPECT_FALSE(Listed<image::CZintraCDI>("/img/a.cdi"));  // whose list would be created otherwise
    // The instance is shared with other tests, so the silent handler must not stay behind.
    registry.SetDamageHandler({});
    std::ifstream in(file, std::ios::binary);
    const std::string now{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(now, damaged);
    // Keeps the damaged file from reaching the tests that follow in the same folder.
    std::remove(file.c_str());
}

}  // namespace
