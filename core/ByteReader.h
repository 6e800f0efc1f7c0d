#pragma once
// Bounds-checked little-endian reads of outside bytes in memory (an icon file, a sector of an
// image): a field that does not lie wholly inside the bytes reads as absent, never beyond them.
// Offsets are 64-bit so that an offset and a length taken from the bytes cannot wrap when added.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "core/Bytes.h"

namespace core {

class CByteReader {
public:
    explicit CByteReader(std::span<const std::uint8_t> bytesIn) : bytes(bytesIn) {}

    // Whether size bytes from offset lie inside the bytes.
    bool Has(std::uint64_t offset, std::uint64_t size) const
    {
        return offset <= bytes.size() && size <= bytes.size() - offset;
    }
    std::optional<std::uint8_t> U8(std::uint64_t offset) const
    {
        if (!Has(offset, 1))
            return std::nullopt;
        return bytes[static_cast<std::size_t>(offset)];
    }
    std::optional<std::uint16_t> U16(std::uint64_t offset) const
    {
        if (!Has(offset, 2))
            return std::nullopt;
        return GetLe16(At<2>(bytes.data() + offset));
    }
    std::optional<std::uint32_t> U32(std::uint64_t offset) const
    {
        if (!Has(offset, 4))
            return std::nullopt;
        return GetLe32(At<4>(bytes.data() + offset));
    }
    // The size bytes at offset; empty when they do not lie inside the bytes.
    std::span<const std::uint8_t> Span(std::uint64_t offset, std::uint64_t size) const
    {
        if (!Has(offset, size))
            return {};
        return bytes.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(size));
    }
    std::size_t Size() const { return bytes.size(); }

private:
    std::span<const std::uint8_t> bytes;
};

}  // namespace core
