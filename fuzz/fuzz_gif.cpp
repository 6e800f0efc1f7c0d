// Splits arbitrary bytes as a GIF; every frame cut out must itself split into exactly that one
// frame again, with the same place, size and delay.

#include <cstdint>
#include <cstdlib>

#include "res/gif/GifFrames.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    gif::CGifSplit split;
    if (!gif::SplitGif({data, size}, split))
        return 0;
    if (split.frames.empty())
        std::abort();
    for (const gif::CGifFrame& frame : split.frames) {
        gif::CGifSplit again;
        if (!gif::SplitGif(frame.bytes, again) || again.frames.size() != 1)
            std::abort();
        const gif::CGifFrame& back = again.frames.front();
        if (back.bytes != frame.bytes || back.delay != frame.delay || back.left != frame.left ||
            back.top != frame.top || back.width != frame.width || back.height != frame.height)
            std::abort();
    }
    return 0;
}
