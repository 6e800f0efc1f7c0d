#include "image/TransferBuffer.h"

#include <cstdlib>

namespace image {

namespace {
std::uint8_t* buffer = nullptr;
}

std::uint8_t* AcquireTransferBuffer()
{
    if (!buffer)
        buffer = static_cast<std::uint8_t*>(std::aligned_alloc(4096, kTransferBytes));
    return buffer;
}

bool HasTransferBuffer()
{
    return buffer != nullptr;
}

void ReleaseTransferBuffer()
{
    std::free(buffer);
    buffer = nullptr;
}

}  // namespace image
