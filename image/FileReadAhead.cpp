#include "image/FileReadAhead.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/File.h"

namespace image {

namespace {
constexpr std::size_t kSector = 2048;

std::size_t RoundToSectors(std::size_t bytes)
{
    return (bytes + kSector - 1) / kSector * kSector;
}
}  // namespace

CFileReadAhead::CFileReadAhead(std::vector<CFile> list, unsigned workers, std::size_t budgetBytes)
    : files(std::move(list)), slots(files.size()), budget(budgetBytes)
{
    if (files.empty() || workers == 0)
        return;
    std::size_t all = 0;
    for (const auto& f : files)
        all = std::min(all + Footprint(f), budget);
    budget = all;
    ring.reset(new (std::nothrow) std::uint8_t[budget]);  // not zeroed: every file's room is filled by its read
    if (!ring)
        return;  // no memory to read ahead in: the writer reads every file itself
    for (unsigned i = 0; i < workers; ++i)
        threads.emplace_back([this] { Work(); });
}

CFileReadAhead::~CFileReadAhead()
{
    {
        std::lock_guard lock(mutex);
        stopping = true;
    }
    readable.notify_all();
    readDone.notify_all();
    for (auto& t : threads)
        t.join();
}

// What reading a file takes: room for one byte more than recorded (a file that grew shows itself),
// in whole sectors so that the padding needs no second buffer.
std::size_t CFileReadAhead::Footprint(const CFile& file)
{
    return RoundToSectors(std::size_t(file.size) + 1);
}

// A room never wraps around the ring's end: one that would starts at the ring's beginning.
std::uint64_t CFileReadAhead::RingStart(std::size_t footprint) const
{
    const std::size_t at = static_cast<std::size_t>(ringHead % budget);
    return at + footprint > budget ? ringHead + (budget - at) : ringHead;
}

bool CFileReadAhead::MayRead() const
{
    if (nextToRead >= files.size() || nextToRead - nextToTake >= kMaxFilesAhead)
        return false;
    const std::size_t footprint = Footprint(files[nextToRead]);
    if (footprint > budget)  // larger than the whole ring: read alone, into its own memory
        return nextToRead == nextToTake;
    return RingStart(footprint) + footprint - ringTail <= budget;
}

std::size_t CFileReadAhead::PeakBytesAhead() const
{
    std::lock_guard lock(mutex);
    return peakAhead;
}

void CFileReadAhead::Work()
{
    for (;;) {
        std::size_t k;
        std::uint8_t* room = nullptr;
        {
            std::unique_lock lock(mutex);
            if (!stopping && !MayRead()) {
                ++workersWaiting;
                readable.wait(lock, [this] { return stopping || MayRead(); });
                --workersWaiting;
            }
            if (stopping)
                return;
            k = nextToRead++;
            const std::size_t footprint = Footprint(files[k]);
            if (footprint <= budget) {
                const std::uint64_t start = RingStart(footprint);
                room = ring.get() + start % budget;
                ringHead = start + footprint;
                peakAhead = std::max<std::size_t>(peakAhead, ringHead - ringTail);
            } else {
                peakAhead = std::max(peakAhead, footprint);
            }
            slots[k].end = ringHead;
        }
        const CFile& file = files[k];
        CBlock block;
        bool good = false;
        platform::CFileError error;
        if (auto input = platform::OpenFile(file.source, platform::OpenMode::Read, error)) {
            const std::size_t footprint = Footprint(file);
            if (!room) {
                block.own.reset(new (std::nothrow) std::uint8_t[footprint]);
                room = block.own.get();
            }
            std::size_t n = 0;
            good = room && input->ReadAt(0, {room, footprint}, n, error) && n == file.size;
            if (good) {
                block.data = room;
                block.size = n;
                block.padded = RoundToSectors(n);
                std::memset(room + n, 0, block.padded - n);
            }
            (void)input->Close(error);
        }
        if (!good)
            block = {};
        std::unique_lock lock(mutex);
        slots[k].block = std::move(block);
        slots[k].good = good;
        slots[k].done = true;
        const bool wake = takerWaiting && k == nextToTake;
        lock.unlock();
        if (wake)
            readDone.notify_one();
    }
}

bool CFileReadAhead::Take(std::uint32_t item, CBlock& data)
{
    data = {};
    std::unique_lock lock(mutex);
    if (threads.empty() || nextToTake >= files.size() || files[nextToTake].item != item)
        return false;
    const std::size_t k = nextToTake;
    // The writer is done with the file it took before: its room is free.
    if (k > 0) {
        ringTail = slots[k - 1].end;
        slots[k - 1].block = {};
    }
    // Workers wait until half of the ring is free again (or the writer would wait): one wake-up
    // serves many files.
    if (workersWaiting > 0 && MayRead() &&
        (ringHead - ringTail <= budget / 2 || nextToRead == nextToTake))
        readable.notify_all();
    if (!slots[k].done) {
        takerWaiting = true;
        readDone.wait(lock, [&] { return slots[k].done; });
        takerWaiting = false;
    }
    ++nextToTake;
    const bool good = slots[k].good;
    data = std::move(slots[k].block);
    return good;
}

}  // namespace image
