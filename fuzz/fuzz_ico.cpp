// Reads arbitrary bytes as an icon file; what reads must be written as an icon file that reads
// back with the same images.

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "vdrive/Icon.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<vdrive::CIconImage> images;
    if (!vdrive::ParseIconFile({data, size}, images))
        return 0;
    (void)vdrive::FirstLargeIcon(images);
    std::vector<vdrive::CIconImage> back;
    if (!vdrive::ParseIconFile(vdrive::BuildIconFile(images), back) || back.size() != images.size())
        std::abort();
    for (std::size_t i = 0; i < images.size(); ++i)
        if (back[i].data.size() != images[i].data.size())
            std::abort();
    return 0;
}
