#pragma once
// Growable arrays of plain records in memory mapped for them alone. They grow where they are,
// inside address space set aside when they are made (64 GiB, or only what they first need when
// the process's address space is limited; beyond it their pages move, never copied), and what
// they grow by arrives zeroed from the system without being written: a tree of hundreds of
// thousands of records would otherwise be copied at every doubling and fault in each fresh page
// twice, and a record read on one thread would vanish under it while another thread enlarges the
// array. Arrays of several megabytes ask for huge pages, which turns thousands of page faults
// into a few.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

namespace platform {

// The bytes behind a CMappedArray. Bytes past the length always read as zero.
class CMappedBytes {
public:
    CMappedBytes() = default;
    ~CMappedBytes();
    CMappedBytes(CMappedBytes&& other) noexcept { Swap(other); }
    CMappedBytes& operator=(CMappedBytes&& other) noexcept
    {
        CMappedBytes gone(std::move(other));
        Swap(gone);
        return *this;
    }
    CMappedBytes(const CMappedBytes&) = delete;
    CMappedBytes& operator=(const CMappedBytes&) = delete;

    // Makes the length n: bytes added read as zero, bytes cut are zeroed. False, nothing changed,
    // when the memory cannot be had.
    [[nodiscard]] bool Resize(std::size_t n);
    // Every byte back to zero, the length kept; whole pages are handed back instead of written.
    void Zero();
    std::byte* Data() const { return static_cast<std::byte*>(base); }
    std::size_t Size() const { return size; }

private:
    void ZeroRange(std::size_t from, std::size_t to);
    void Swap(CMappedBytes& other) noexcept
    {
        std::swap(base, other.base);
        std::swap(size, other.size);
        std::swap(mapped, other.mapped);
        std::swap(reserved, other.reserved);
    }

    void* base = nullptr;
    std::size_t size = 0;
    std::size_t mapped = 0;    // readable and writable from base on
    std::size_t reserved = 0;  // address space held from base on
};

template <class T>
class CMappedArray {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>,
                  "the records are moved as bytes and start as zero bytes");

public:
    // Makes the array n records long; records added are all zero bytes. False, nothing changed,
    // when the memory cannot be had (or n records would not fit in the address space).
    [[nodiscard]] bool Resize(std::size_t n)
    {
        return n <= SIZE_MAX / sizeof(T) && bytes.Resize(n * sizeof(T));
    }
    // Every record back to zero bytes, the length kept.
    void Zero() { bytes.Zero(); }
    std::size_t Size() const { return bytes.Size() / sizeof(T); }
    bool Empty() const { return bytes.Size() == 0; }
    T* Data() const { return reinterpret_cast<T*>(bytes.Data()); }
    T* begin() const { return Data(); }
    T* end() const { return Data() + Size(); }
    T& operator[](std::size_t i) const { return Data()[i]; }

private:
    CMappedBytes bytes;
};

}  // namespace platform
