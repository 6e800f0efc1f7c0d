#pragma once
// Images for the explorer's tests, made by the writer in a memory file system: a tree is built,
// then the test may patch bytes of the image before opening it.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/Bytes.h"
#include "explore/ExplorerDocument.h"
#include "tests/core/TreeHelpers.h"
#include "tests/support/MemoryFileSystem.h"
#include "tests/support/ScriptedHost.h"

namespace testing_support {

class ImageTest : public ::testing::Test {
protected:
    void SetUp() override { previous = platform::SetFileSystem(&fs); }
    void TearDown() override { platform::SetFileSystem(previous); }

    std::uint32_t File(std::uint32_t dir, const std::string& name, const std::string& content)
    {
        const std::string source = "/src/" + std::to_string(++sources);
        fs.SetContents(source, {content.begin(), content.end()});
        auto r = FileRecord(name, static_cast<std::uint32_t>(content.size()));
        r.SetSourcePath(source);
        const std::uint8_t date[6] = {120, 5, 6, 7, 8, 9};
        std::memcpy(r.dateTime, date, 6);
        return source_tree.Insert(dir, r, false);
    }
    std::uint32_t Dir(std::uint32_t dir, const std::string& name)
    {
        auto r = DirRecord(name);
        return source_tree.Insert(dir, r, false);
    }
    // Builds the source tree into path with the engine of its extension.
    std::vector<std::uint8_t>& Build(const std::string& path, const std::string& label = "DISC")
    {
        auto engine = image::CImageTypeList().CreateEngine(path, writerHost);
        EXPECT_TRUE(engine->OpenFile(platform::OpenMode::Create, false, {}));
        EXPECT_TRUE(engine->Build(source_tree, label, true, nullptr));
        EXPECT_TRUE(engine->CloseFile(true, true));
        bytes = fs.Contents(path);
        return bytes;
    }
    void Store(const std::string& path) { fs.SetContents(path, bytes); }

    std::uint32_t Child(std::uint32_t dir, std::string_view name)
    {
        return ChildNamed(document.Tree(), dir, name);
    }

    CMemoryFileSystem fs;
    platform::IFileSystem* previous = nullptr;
    CScriptedHost writerHost;
    core::CDiscTreeX source_tree{writerHost};
    std::vector<std::uint8_t> bytes;
    CScriptedHost host;
    explore::CDocumentE document{host};
    int sources = 0;
};

}  // namespace testing_support
