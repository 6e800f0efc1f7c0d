#include "platform/MappedArray.h"

#include <algorithm>

#include <sys/mman.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr std::size_t kHugePage = std::size_t(2) << 20;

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
        munmap(base, mapped);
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
    void* grown = base ? mremap(base, mapped, want, MREMAP_MAYMOVE)
                       : mmap(nullptr, want, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (grown == MAP_FAILED)
        return false;
    if (want >= kHugePage)
        (void)madvise(grown, want, MADV_HUGEPAGE);  // a hint: without huge pages it only costs more faults
    base = grown;
    mapped = want;
    size = n;
    return true;
}

}  // namespace platform
