// Loads arbitrary bytes as a project file. A load that fails must leave a lone root; one that
// succeeds must give a pool whose every invariant holds and that saves and loads again unchanged.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/Document.h"
#include "tests/support/MemoryFileSystem.h"
#include "tests/support/ScriptedHost.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CMemoryFileSystem fs;
    fs.SetContents("/in.xcd", std::vector<std::uint8_t>(data, data + size));
    platform::IFileSystem* previous = platform::SetFileSystem(&fs);
    {
        testing_support::CScriptedHost host;
        core::CDocumentX doc(host);
        if (!doc.LoadFromPath("/in.xcd", false)) {
            if (doc.Tree().DirectoryCount() != 1 || doc.Tree().FileCount() != 0 || !doc.Tree().CheckInvariants())
                std::abort();
        } else {
            const auto& tree = doc.Tree();
            if (!tree.CheckInvariants() || !doc.SaveToPath("/out.xcd"))
                std::abort();
            core::CDocumentX again(host);
            if (!again.LoadFromPath("/out.xcd", false) || again.Tree().Capacity() != tree.Capacity() ||
                again.Tree().FreeHead() != tree.FreeHead() || again.volumeLabel != doc.volumeLabel ||
                again.targetImage != doc.targetImage)
                std::abort();
            for (std::uint32_t i = 0; i < tree.Capacity(); ++i)
                if (std::memcmp(tree.GetItem(i), again.Tree().GetItem(i), sizeof(core::CDiscItem)) != 0)
                    std::abort();
        }
    }
    platform::SetFileSystem(previous);
    return 0;
}
