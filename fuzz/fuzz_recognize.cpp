// Recognition of an image file of every type from arbitrary bytes: must never crash, hang or read
// outside the file, and a recognised geometry must stay inside 32-bit offsets.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "image/ImageTypeList.h"
#include "tests/support/MemoryFileSystem.h"
#include "tests/support/ScriptedHost.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static CMemoryFileSystem fs;
    static const bool installed = (platform::SetFileSystem(&fs), true);
    (void)installed;
    testing_support::CScriptedHost host;
    const image::CImageTypeList types;
    // The volume begins at different offsets per container; spread the input over them.
    std::vector<std::uint8_t> bytes(data, data + size);
    for (const auto& row : types.Rows()) {
        const std::string path = "/fuzz/image." + row.extension;
        fs.SetContents(path, bytes);
        auto engine = types.CreateEngine(path, host);
        if (engine->OpenFile(platform::OpenMode::Read, true, {})) {
            if (std::uint64_t(engine->Geometry().dataStart) + engine->Geometry().dataSize > UINT32_MAX)
                std::abort();
            if (engine->BeginTransfer(nullptr, true))
                for (int i = 0; i < 4 && engine->ReadSectors(image::CZintra::kTransferSectors) != 0; ++i) {
                }
        }
        (void)engine->CloseFile(true, false);
    }
    return 0;
}
