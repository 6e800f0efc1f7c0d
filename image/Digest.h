#pragma once
// A fast 64-bit digest of a byte stream (the XXH64 construction), to tell whether the bytes read
// back from an image are the bytes written there. Not for anything an adversary chooses.

#include <cstddef>
#include <cstdint>

namespace image {

class CDigest64 {
public:
    // Adds n bytes to the stream; any split of a stream gives the same digest.
    void Add(const std::uint8_t* data, std::size_t n);
    // Adds n zero bytes.
    void AddZeros(std::size_t n);
    // The digest of the bytes added so far (the stream may go on).
    std::uint64_t Value() const;

private:
    void Stripe(const std::uint8_t* p);

    std::uint64_t lanes[4] = {0x60EA27EEADC0B5D6ull, 0xC2B2AE3D27D4EB4Full, 0, 0x61C8864E7A143579ull};
    std::uint8_t pending[32] = {};
    std::size_t pendingBytes = 0;
    std::uint64_t total = 0;
};

}  // namespace image
