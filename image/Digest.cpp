#include "image/Digest.h"

#include <cstring>

namespace image {

namespace {

constexpr std::uint64_t kPrime1 = 0x9E3779B185EBCA87ull;
constexpr std::uint64_t kPrime2 = 0xC2B2AE3D27D4EB4Full;
constexpr std::uint64_t kPrime3 = 0x165667B19E3779F9ull;
constexpr std::uint64_t kPrime4 = 0x85EBCA77C2B2AE63ull;
constexpr std::uint64_t kPrime5 = 0x27D4EB2F165667C5ull;

std::uint64_t Rotl(std::uint64_t x, int r)
{
    return (x << r) | (x >> (64 - r));
}

std::uint64_t Load64(const std::uint8_t* p)
{
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

std::uint32_t Load32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::uint64_t Round(std::uint64_t lane, std::uint64_t input)
{
    return Rotl(lane + input * kPrime2, 31) * kPrime1;
}

std::uint64_t Merge(std::uint64_t h, std::uint64_t lane)
{
    return (h ^ Round(0, lane)) * kPrime1 + kPrime4;
}

}  // namespace

void CDigest64::Stripe(const std::uint8_t* p)
{
    for (int i = 0; i < 4; ++i)
        lanes[i] = Round(lanes[i], Load64(p + 8 * i));
}

void CDigest64::Add(const std::uint8_t* data, std::size_t n)
{
    total += n;
    if (pendingBytes != 0) {
        const std::size_t take = n < 32 - pendingBytes ? n : 32 - pendingBytes;
        std::memcpy(pending + pendingBytes, data, take);
        pendingBytes += take;
        data += take;
        n -= take;
        if (pendingBytes < 32)
            return;
        Stripe(pending);
        pendingBytes = 0;
    }
    for (; n >= 32; data += 32, n -= 32)
        Stripe(data);
    if (n != 0)
        std::memcpy(pending, data, n);
    pendingBytes = n;
}

void CDigest64::AddZeros(std::size_t n)
{
    static const std::uint8_t zeros[4096] = {};
    for (; n > sizeof zeros; n -= sizeof zeros)
        Add(zeros, sizeof zeros);
    Add(zeros, n);
}

std::uint64_t CDigest64::Value() const
{
    std::uint64_t h;
    if (total >= 32) {
        h = Rotl(lanes[0], 1) + Rotl(lanes[1], 7) + Rotl(lanes[2], 12) + Rotl(lanes[3], 18);
        for (const std::uint64_t lane : lanes)
            h = Merge(h, lane);
    } else {
        h = lanes[2] + kPrime5;  // lane 2 still holds the seed, 0
    }
    h += total;
    const std::uint8_t* p = pending;
    std::size_t n = pendingBytes;
    for (; n >= 8; p += 8, n -= 8)
        h = Rotl(h ^ Round(0, Load64(p)), 27) * kPrime1 + kPrime4;
    if (n >= 4) {
        h = Rotl(h ^ (static_cast<std::uint64_t>(Load32(p)) * kPrime1), 23) * kPrime2 + kPrime3;
        p += 4;
        n -= 4;
    }
    for (; n > 0; ++p, --n)
        h = Rotl(h ^ (*p * kPrime5), 11) * kPrime1;
    h ^= h >> 33;
    h *= kPrime2;
    h ^= h >> 29;
    h *= kPrime3;
    h ^= h >> 32;
    return h;
}

}  // namespace image
