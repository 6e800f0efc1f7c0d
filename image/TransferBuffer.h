#pragma once
// The process's one 256 KiB transfer buffer, through which every engine moves its data: container
// headers, volume descriptors, directory extents and file data are all assembled in it. One job
// uses it at a time. The first engine that opens a file allocates it when there is none; the
// destruction of any engine releases it.

#include <cstddef>
#include <cstdint>

namespace image {

inline constexpr std::size_t kTransferBytes = 262144;

// The buffer (kTransferBytes long), allocating it when there is none; null when memory ran out.
std::uint8_t* AcquireTransferBuffer();
bool HasTransferBuffer();
void ReleaseTransferBuffer();

}  // namespace image
