// Reads arbitrary bytes as a program's icon resources: every group the reader counts must read
// or be refused, never read outside the file.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "vdrive/Icon.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> file(data, size);
    const auto groups = vdrive::CountPeIconGroups(file);
    const int last = groups ? static_cast<int>(std::min<std::size_t>(*groups, 8)) : 1;
    for (int index = 0; index <= last; ++index) {
        std::vector<vdrive::CIconImage> images;
        const auto result = vdrive::ReadPeIconGroup(file, index, images);
        if (result == vdrive::PeIconResult::Ok) {
            std::size_t total = 0;
            for (const auto& image : images)
                total += image.data.size();
            (void)vdrive::BuildIconFile(images);
            if (images.size() > 65535 || total > (std::size_t(64) << 20))
                std::abort();
        } else if (!images.empty()) {
            std::abort();
        }
    }
    return 0;
}
