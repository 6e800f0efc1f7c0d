#pragma once
// Builds volumes into an in-memory file system: the image and every source file live in a
// CMemoryFileSystem installed for the test, which also fails any byte written twice.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Bytes.h"
#include "image/Containers.h"
#include "tests/core/TreeHelpers.h"
#include "tests/support/MemoryFileSystem.h"
#include "tests/support/ScriptedHost.h"

namespace testing_support {

inline constexpr const char* kImagePath = "/out/image.iso";

class WriterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs.failOverwrites = true;
        previous = platform::SetFileSystem(&fs);
    }
    void TearDown() override { platform::SetFileSystem(previous); }

    // A file under dir whose content is in the memory file system at source.
    std::uint32_t AddFile(std::uint32_t dir, const std::string& name, const std::string& content,
                          std::uint8_t attributes = 0)
    {
        const std::string source = "/src/" + std::to_string(++sources) + "/" + name;
        fs.SetContents(source, {content.begin(), content.end()});
        auto r = FileRecord(name, static_cast<std::uint32_t>(content.size()), attributes);
        r.SetSourcePath(source);
        return tree.Insert(dir, r, false);
    }
    std::uint32_t AddDir(std::uint32_t dir, const std::string& name, std::uint8_t attributes = 0)
    {
        auto r = DirRecord(name, attributes);
        return tree.Insert(dir, r, false);
    }

    // Builds the tree into kImagePath and closes the image; returns whether the build succeeded.
    bool Build(const std::string& label = "LABEL", bool stripHidden = true)
    {
        image::CZintraISO engine(host);
        if (!engine.OpenFile(platform::OpenMode::Create, false, kImagePath))
            return false;
        configure(engine);
        built = engine.Build(tree, label, stripHidden, &progress);
        const image::CVolumeGeometry geometry = engine.Geometry();
        firstDirSector = geometry.firstDirSector;
        firstFileSector = geometry.firstFileSector;
        pathTableSize = geometry.pathTableSize;
        const bool closed = engine.CloseFile(built, true);
        image = fs.Contents(kImagePath);
        return built && closed;
    }

    std::span<const std::uint8_t> Sector(std::uint32_t n) const
    {
        return std::span<const std::uint8_t>(image).subspan(std::size_t(n) * 2048, 2048);
    }
    std::uint32_t Le32(std::span<const std::uint8_t> s, std::size_t at) const
    {
        return core::GetLe32(core::At<4>(s.data() + at));
    }
    std::uint32_t Be32(std::span<const std::uint8_t> s, std::size_t at) const
    {
        return core::GetBe32(core::At<4>(s.data() + at));
    }

    CMemoryFileSystem fs;
    platform::IFileSystem* previous = nullptr;
    CScriptedHost host;
    CRecordingProgress progress;
    core::CDiscTreeX tree{host};
    std::function<void(image::CZintra&)> configure = [](image::CZintra&) {};
    std::vector<std::uint8_t> image;
    bool built = false;
    std::uint32_t firstDirSector = 0, firstFileSector = 0, pathTableSize = 0;
    int sources = 0;
};

}  // namespace testing_support
