// The journal of an interrupted write from arbitrary bytes, beside an image: recovery must never
// crash, hang, or write beyond the reach a real journal has; when it lets the image open, the
// journal is gone, and when it does not, it has said why.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "image/Journal.h"
#include "tests/support/MemoryFileSystem.h"
#include "tests/support/ScriptedHost.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CMemoryFileSystem fs;
    platform::IFileSystem* previous = platform::SetFileSystem(&fs);
    {
        constexpr const char* kImage = "/fuzz/image.iso";
        std::vector<std::uint8_t> image(64 * 2048 + 512);
        for (std::size_t i = 0; i < image.size(); ++i)
            image[i] = static_cast<std::uint8_t>(i * 7);
        fs.SetContents(kImage, image);
        fs.SetContents(image::JournalPath(kImage), std::vector<std::uint8_t>(data, data + size));
        testing_support::CScriptedHost host;
        const bool opens = image::RecoverInterruptedWrite(host, kImage);
        if (opens && fs.Exists(image::JournalPath(kImage)))
            __builtin_trap();
        if (!opens && host.events.empty())  // a refusal is always told
            __builtin_trap();
        if (fs.Contents(kImage).size() > image.size() + (2u << 20))
            __builtin_trap();
    }
    platform::SetFileSystem(previous);
    return 0;
}
