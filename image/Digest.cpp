/*
 * Digests a byte stream in 32-byte stripes, each feeding four 64-bit lanes with 8 bytes apiece.
 * Add sends whole stripes straight from the caller's buffer and keeps the remainder in pending, so
 * between calls pendingBytes stays below 32 and equals total modulo 32. Value folds lanes, length
 * and remainder into a result without changing the object. All arithmetic is unsigned and wraps
 * modulo 2^64.
 */
#include "image/Digest.h"

#include <bit>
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
    // r must stay within 1 to 63: a shift by 64 is undefined.
    return (x << r) | (x >> (64 - r));
}

// A little-endian load of 4 or 8 bytes; one machine load on a little-endian host.
template <class T>
T Load(const std::uint8_t* p)
{
    static_assert(sizeof(T) == 4 || sizeof(T) == 8);
    T v;
    std::memcpy(&v, p, sizeof v);
    // The digest is defined on little-endian words, so a big-endian host swaps the bytes to get
    // the same value.
    if constexpr (std::endian::native == std::endian::big) {
        if constexpr (sizeof(T) == 8)
            v = __builtin_bswap64(v);
        else
            v = __builtin_bswap32(v);
    }
    return v;
}

std::uint64_t Load64(const std::uint8_t* p)
{
    return Load<std::uint64_t>(p);
}

std::uint64_t Round(std::uint64_t lane, std::uint64_t input)
{
    return Rotl(lane + input * kPrime2, 31) * kPrime1;
}

std::uint64_t Merge(std::uint64_t h, std::uint64_t lane)
{
    return (h ^ Round(0, lane)) * kPrime1 + kPrime4;
}

// One 32-byte stripe into the four lanes, wherever the caller keeps them.
void RoundStripe(std::uint64_t& v0, std::uint64_t& v1, std::uint64_t& v2, std::uint64_t& v3, const std::uint8_t* p)
{
    v0 = Round(v0, Load64(p));
    v1 = Round(v1, Load64(p + 8));
    v2 = Round(v2, Load64(p + 16));
    v3 = Round(v3, Load64(p + 24));
}

}  // namespace

void CDigest64::Stripe(const std::uint8_t* p)
{
    RoundStripe(lanes[0], lanes[1], lanes[2], lanes[3], p);
}

void CDigest64::Add(const std::uint8_t* data, std::size_t n)
{
    total += n;
    if (pendingBytes != 0) {
        // Tops up the partial stripe first, since stripe boundaries count from the start of the
        // stream. With 20 bytes pending and 50 added, 12 complete a stripe, the next 32 go
        // directly, and 6 are left pending.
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
    // The lanes in registers for the bulk of the data.
    if (n >= 32) {
        std::uint64_t v0 = lanes[0], v1 = lanes[1], v2 = lanes[2], v3 = lanes[3];
        for (; n >= 32; data += 32, n -= 32)
            RoundStripe(v0, v1, v2, v3, data);
        lanes[0] = v0, lanes[1] = v1, lanes[2] = v2, lanes[3] = v3;
    }
    if (n != 0)
        std::memcpy(pending, data, n);
    pendingBytes = n;
}

void CDigest64::AddZeros(std::size_t n)
{
    static const std::uint8_t zeros[4096] = {};
    // 10000 zeros go in as 4096, 4096 and a final 1808.
    for (; n > sizeof zeros; n -= sizeof zeros)
        Add(zeros, sizeof zeros);
    Add(zeros, n);
}

std::uint64_t CDigest64::Value() const
{
    std::uint64_t h;
    // Below 32 bytes no stripe has been mixed, so the lanes still hold their starting values.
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
    // The tail goes in by 8, then 4, then single bytes: 13 pending bytes take one step of each.
    for (; n >= 8; p += 8, n -= 8)
        h = Rotl(h ^ Round(0, Load64(p)), 27) * kPrime1 + kPrime4;
    if (n >= 4) {
        h = Rotl(h ^ (static_cast<std::uint64_t>(Load<std::uint32_t>(p)) * kPrime1), 23) * kPrime2 + kPrime3;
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
