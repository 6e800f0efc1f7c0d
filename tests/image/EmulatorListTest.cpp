#include <gtest/gtest.h>

#include <cstdlib>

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
    void SetUp() override { setenv("ZINTRAX_REGISTRY_DIR", dir.Path().c_str(), 1); }
    CTempDir dir;
};
const auto* const folder = ::testing::AddGlobalTestEnvironment(new RegistryFolder);

class EmulatorList : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (Hive h : {Hive::CurrentUser, Hive::LocalMachine})
            for (const char* top : {"Software", "SOFTWARE"})
                registry.DeleteKey(h, top);
    }
    template <class Engine>
    void Add(const std::string& path, const std::string& label = "DISC", std::uint32_t dataSize = 3 << 20)
    {
        Engine engine(host);
        engine.imagePath = path;
        engine.volumeLabel = label;
        engine.dataSize = dataSize;
        EXPECT_TRUE(engine.AddToEmulatorList());
    }
    CRegistry& registry = CRegistry::Instance();
    testing_support::CScriptedHost host;
};

TEST_F(EmulatorList, FcdAppendsToTheFirstContainerIndexOnce)
{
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
    ASSERT_TRUE(registry.CreateKey(Hive::LocalMachine, list + "\\9999"));  // does not count
    Add<image::CZintraVCD>("/img/a.vcd", "TITLE", 3 * 1048576 + 1);
    Add<image::CZintraVCD>("/img/a.vcd", "TITLE2");
    EXPECT_EQ(registry.SubKeys(Hive::LocalMachine, list), (std::vector<std::string>{"0003", "0004", "9999"}));
    const std::string key = list + "\\0004";
    EXPECT_EQ(registry.GetString(Hive::LocalMachine, key, "Fname"), "/img/a.vcd");
    EXPECT_EQ(registry.GetString(Hive::LocalMachine, key, "Title"), "TITLE2");
    EXPECT_EQ(registry.GetDWord(Hive::LocalMachine, key, "Mbytes"), 3u);
    EXPECT_EQ(registry.GetDWord(Hive::LocalMachine, key, "InUse"), 0u);
    EXPECT_EQ(registry.GetString(Hive::LocalMachine, key, "DflDrive"), "");
    const auto values = registry.Values(Hive::LocalMachine, key);
    ASSERT_EQ(values.size(), 7u);
    EXPECT_EQ(values[0].name, "Date");
}

TEST_F(EmulatorList, CdiWritesItsRecordOnce)
{
    const char* key = "Software\\Paragon Software\\Virtual CD Shell\\CDs";
    Add<image::CZintraCDI>("/img/a.cdi", "LBL");
    Add<image::CZintraCDI>("/img/a.cdi", "OTHER");  // keeps the existing value
    const auto data = registry.GetBinary(Hive::CurrentUser, key, "/img/a.cdi");
    ASSERT_TRUE(data);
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
    Add<image::CZintraVaporCD>("/img/a.VaporCD");
    registry.SetString(Hive::CurrentUser, key, "hist1", "");
    Add<image::CZintraVaporCD>("/img/b.VaporCD");
    Add<image::CZintraVaporCD>("/img/B.vaporcd");
    EXPECT_EQ(registry.GetString(Hive::CurrentUser, key, "hist8"), "/img/a.VaporCD");
    EXPECT_EQ(registry.GetString(Hive::CurrentUser, key, "hist1"), "/img/b.VaporCD");
    EXPECT_EQ(registry.Values(Hive::CurrentUser, key).size(), 3u);
}

}  // namespace
