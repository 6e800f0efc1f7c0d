// The image reader on arbitrary bytes: open, read every directory, extract every file into a
// memory file system. Must never crash, hang, read outside the image or write to it.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "explore/ExplorerDocument.h"
#include "tests/support/MemoryFileSystem.h"
#include "tests/support/ScriptedHost.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CMemoryFileSystem fs;
    platform::IFileSystem* previous = platform::SetFileSystem(&fs);
    {
        testing_support::CScriptedHost host;
        explore::CDocumentE document(host);
        for (const char* path : {"/fuzz/image.iso", "/fuzz/image.vdi", "/fuzz/image.vcd"}) {
            fs.SetContents(path, std::vector<std::uint8_t>(data, data + size));
            const std::uint64_t writes = fs.writeCount;
            if (!document.LoadFromPath(path, true))
                continue;
            document.ReadDirectory(0, true);
            if (fs.writeCount != writes)  // reading never writes to the image
                __builtin_trap();
            (void)document.ExtractDirectory(0, "/out/");
            document.Close();
        }
    }
    platform::SetFileSystem(previous);
    return 0;
}
