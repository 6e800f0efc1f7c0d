// Decodes arbitrary bytes as a code stream into a bounded buffer, then compresses the same bytes
// and requires that they expand back unchanged.

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/LzwCoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static core::CLzwCoder coder;
    static std::vector<std::uint8_t> out(1 << 20);

    std::size_t produced = 0;
    (void)coder.Expand({data, size}, out, produced);
    if (produced > out.size())
        std::abort();

    if (size == 0)
        return 0;
    std::vector<std::uint8_t> packed(core::CLzwCoder::MaxCompressedSize(size));
    const std::size_t n = coder.Compress({data, size}, packed);
    if (n == 0 || n > packed.size())
        std::abort();
    std::vector<std::uint8_t> back(size);
    if (!coder.Expand({packed.data(), n}, back, produced) || produced != size ||
        !std::equal(back.begin(), back.end(), data))
        std::abort();
    return 0;
}
