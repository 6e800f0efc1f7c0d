/*
 * Creates one shared buffer on demand and counts its holders, both under one mutex. The lock
 * covers the pointer and the count, not the buffer's contents, so a pointer handed out stays
 * usable only until a release finds no holders.
 */
#include "image/TransferBuffer.h"

#include <cstdlib>
#include <mutex>

namespace image {

namespace {
std::mutex guard;
std::uint8_t* buffer = nullptr;
int holders = 0;
}  // namespace

std::uint8_t* AcquireTransferBuffer()
{
    std::lock_guard lock(guard);
    // A failed allocation leaves the pointer null, so the next call tries again.
    if (!buffer)
        buffer = static_cast<std::uint8_t*>(std::aligned_alloc(4096, kTransferBytes));
    return buffer;
}

bool HasTransferBuffer()
{
    std::lock_guard lock(guard);
    return buffer != nullptr;
}

void HoldTransferBuffer()
{
    std::lock_guard lock(guard);
    ++holders;
}

void UnholdTransferBuffer()
{
    std::lock_guard lock(guard);
    if (holders > 0)
        --holders;
}

void ReleaseTransferBuffer()
{
    std::lock_guard lock(guard);
    // An engine still working with it (another job's) keeps it.
    if (holders > 0)
        return;
    std::free(buffer);
    buffer = nullptr;
}

}  // namespace image
