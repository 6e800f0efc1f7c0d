// The image reader on arbitrary bytes: open, walk every directory as a listing does, open again,
// read every directory into the tree, extract every file into a memory file system. Must never
// crash, hang, read outside the image or write to it.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "explore/ExplorerDocument.h"
#include "tests/support/MemoryFileSystem.h"
#include "tests/support/ScriptedHost.h"

namespace {

void WalkUnread(explore::CDocumentE& document, const core::CDiscItem& dir, const core::CExplorerFields& fields, int depth)
{
    document.ReadEntries(dir, fields, depth, [&](const core::CDiscItem& item, const core::CExplorerFields& itemFields) {
        if (item.IsDirectory())
            WalkUnread(document, item, itemFields, depth + 1);
    });
}

}  // namespace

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
            // As a listing walks it: the directories below the root straight from the image.
            for (auto c = document.Tree().GetItem(0)->firstChild; c != 0; c = document.Tree().GetItem(c)->nextSibling)
                if (document.Tree().GetItem(c)->IsDirectory())
                    WalkUnread(document, *document.Tree().GetItem(c), document.Tree().Fields(c), 1);
            document.Close();
            if (!document.LoadFromPath(path, true))
                __builtin_trap();  // it opened a moment ago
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
