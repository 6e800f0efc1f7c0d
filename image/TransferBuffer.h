#pragma once
// The process's one 256 KiB transfer buffer, through which every engine moves its data: container
// headers, volume descriptors, directory extents and file data are all assembled in it. One job
// uses it at a time. The first engine that opens a file allocates it when there is none; the
// destruction of an engine releases it, unless an engine that is working with it (one that holds
// it) is still alive: freeing it under a running job would pull its data away.

#include <cstddef>
#include <cstdint>

namespace image {

inline constexpr std::size_t kTransferBytes = 262144;

// The buffer (kTransferBytes long), allocating it when there is none; null when memory ran out.
std::uint8_t* AcquireTransferBuffer();
bool HasTransferBuffer();
// An engine that works with the buffer holds it until it is destroyed.
void HoldTransferBuffer();
void UnholdTransferBuffer();
// Frees the buffer when no engine holds it.
void ReleaseTransferBuffer();

}  // namespace image
