#pragma once
// Little- and big-endian fields of the disc and file formats, byte by byte, independent of the
// host's byte order. Fixed-extent spans make an out-of-range field a compile error.

#include <cstddef>
#include <cstdint>
#include <span>

namespace core {

template <std::size_t N>
using Bytes = std::span<std::uint8_t, N>;
template <std::size_t N>
using ConstBytes = std::span<const std::uint8_t, N>;

constexpr void PutLe16(Bytes<2> p, std::uint16_t v)
{
    p[0] = std::uint8_t(v), p[1] = std::uint8_t(v >> 8);
}
constexpr void PutBe16(Bytes<2> p, std::uint16_t v)
{
    p[0] = std::uint8_t(v >> 8), p[1] = std::uint8_t(v);
}
constexpr void PutLe32(Bytes<4> p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = std::uint8_t(v >> 8 * i);
}
constexpr void PutBe32(Bytes<4> p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = std::uint8_t(v >> 8 * (3 - i));
}
// Both-endian (ECMA-119 7.2.3 and 7.3.3): the little-endian value, then the same big-endian.
constexpr void PutBoth16(Bytes<4> p, std::uint16_t v)
{
    PutLe16(p.subspan<0, 2>(), v), PutBe16(p.subspan<2, 2>(), v);
}
constexpr void PutBoth32(Bytes<8> p, std::uint32_t v)
{
    PutLe32(p.subspan<0, 4>(), v), PutBe32(p.subspan<4, 4>(), v);
}

constexpr std::uint16_t GetLe16(ConstBytes<2> p)
{
    return std::uint16_t(p[0] | p[1] << 8);
}
constexpr std::uint16_t GetBe16(ConstBytes<2> p)
{
    return std::uint16_t(p[0] << 8 | p[1]);
}
constexpr std::uint32_t GetLe32(ConstBytes<4> p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}
constexpr std::uint32_t GetBe32(ConstBytes<4> p)
{
    return std::uint32_t(p[3]) | std::uint32_t(p[2]) << 8 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[0]) << 24;
}

// A fixed-extent view of N bytes at offset At of a larger buffer.
template <std::size_t At, std::size_t N, std::size_t Size>
constexpr Bytes<N> Field(std::span<std::uint8_t, Size> buffer)
{
    static_assert(At + N <= Size, "field beyond its record");
    return buffer.template subspan<At, N>();
}

// Fixed-extent view of N bytes at a run-time offset; the caller guarantees the room.
template <std::size_t N>
constexpr Bytes<N> At(std::uint8_t* p)
{
    return Bytes<N>(p, N);
}
template <std::size_t N>
constexpr ConstBytes<N> At(const std::uint8_t* p)
{
    return ConstBytes<N>(p, N);
}

constexpr std::uint64_t RoundUp(std::uint64_t value, std::uint64_t unit)
{
    return (value + unit - 1) / unit * unit;
}

}  // namespace core
