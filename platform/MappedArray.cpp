#include "platform/MappedArray.h"

#include <algorithm>

#include <sys/mman.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr std::size_t kHugePage = std::size_t(2) << 20;
// The address space an array takes when it is first made: it grows inside it without moving.
constexpr std::size_t kReservedBytes = std::size_t(64) << 30;

std::size_t PageSize()
{
    static const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    return page;
}

// Mappings grow by doubling, in whole huge pages once they reach one, so that huge pages can
// back them and a steady growth remaps only a few times.
std::size_t MappingFor(std::size_t bytes, std::size_t mapped)
{
    std::size_t want = std::max(bytes, mapped * 2);
    const std::size_t unit = want >= kHugePage ? kHugePage : PageSize();
    if (want > SIZE_MAX - unit)
        return 0;
    return (want + unit - 1) / unit * unit;
}

}  // namespace

CMappedBytes::~CMappedBytes()
{
    if (base)
        munmap(base, reserved);
}

void CMappedBytes::Zero()
{
    ZeroRange(0, size);
}

void CMappedBytes::ZeroRange(std::size_t from, std::size_t to)
{
    if (from >= to)  // also: nothing mapped yet
        return;
    // The pages wholly inside are dropped: the system gives them back zeroed when next touched.
    const std::size_t page = PageSize();
    const std::size_t first = (from + page - 1) / page * page;
    const std::size_t last = to / page * page;
    if (first < last && madvise(Data() + first, last - first, MADV_DONTNEED) == 0) {
        std::memset(Data() + from, 0, first - from);
        std::memset(Data() + last, 0, to - last);
    } else {
        std::memset(Data() + from, 0, to - from);
    }
}

bool CMappedBytes::Resize(std::size_t n)
{
    if (n <= mapped) {
        if (n < size)
            ZeroRange(n, size);
        size = n;
        return true;
    }
    const std::size_t want = MappingFor(n, mapped);
    if (want == 0)
        return false;
    if (!base) {
        // Address space only, no memory: taken as the array grows, so that it grows where it is.
        std::size_t reserve = std::max(want, kReservedBytes);
        void* at = mmap(nullptr, reserve, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (at == MAP_FAILED && reserve > want) {  // a limit on the address space: as much as needed now
            reserve = want;
            at = mmap(nullptr, reserve, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        }
        if (at == MAP_FAILED)
            return false;
        base = at;
        reserved = reserve;
    }
    if (want <= reserved) {
        if (mprotect(Data() + mapped, want - mapped, PROT_READ | PROT_WRITE) != 0)
            return false;
    } else {
        // Past the reserved space: the pages move to a larger place (without being copied).
        if (reserved > mapped) {
            munmap(Data() + mapped, reserved - mapped);  // the rest of the reservation
            reserved = mapped;
        }
        void* moved = mremap(base, mapped, want, MREMAP_MAYMOVE);
        if (moved == MAP_FAILED)
            return false;
        base = moved;
        reserved = want;
    }
    if (want >= kHugePage)
        (void)madvise(base, want, MADV_HUGEPAGE);  // a hint: without huge pages it only costs more faults
    mapped = want;
    size = n;
    return true;
}

}  // namespace platform
