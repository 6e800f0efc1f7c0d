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
    // Mapped for itself: in huge pages, the workers' first reads into the ring do not stop at every
    // 4 KiB page of it.
    if (!ring.Resize(budget))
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

// A worker claims the next few files at once and hands them over at once: for files of a few
// bytes each, two trips through the lock per file would cost more than reading them.
void CFileReadAhead::Work()
{
    struct CClaim {
        std::size_t k;
        std::uint8_t* room;
        CBlock block;
        bool good;
    };
    std::vector<CClaim> claims;
    claims.reserve(kClaimBatch);
    for (;;) {
        claims.clear();
        {
            std::unique_lock lock(mutex);
            if (!stopping && !MayRead()) {
                ++workersWaiting;
                readable.wait(lock, [this] { return stopping || MayRead(); });
                --workersWaiting;
            }
            if (stopping)
                return;
            // A batch holds small files only, so that the file the writer waits for is never held
            // up behind much reading.
            std::size_t batchBytes = 0;
            do {
                const std::size_t k = nextToRead++;
                const std::size_t footprint = Footprint(files[k]);
                std::uint8_t* room = nullptr;
                if (footprint <= budget) {
                    const std::uint64_t start = RingStart(footprint);
                    room = reinterpret_cast<std::uint8_t*>(ring.Data()) + start % budget;
                    ringHead = start + footprint;
                    peakAhead = std::max<std::size_t>(peakAhead, ringHead - ringTail);
                } else {
                    peakAhead = std::max(peakAhead, footprint);
                }
                slots[k].end = ringHead;
                claims.push_back({k, room, {}, false});
                batchBytes += footprint;
            } while (claims.size() < kClaimBatch && batchBytes < kClaimBatchBytes && nextToRead > nextToTake + 1 &&
                     MayRead());
        }
        for (CClaim& claim : claims) {
            const CFile& file = files[claim.k];
            const std::size_t footprint = Footprint(file);
            if (!claim.room) {
                claim.block.own.reset(new (std::nothrow) std::uint8_t[footprint]);
                claim.room = claim.block.own.get();
            }
            std::size_t n = 0;
            platform::CFileError error;
            claim.good = claim.room &&
                         platform::FileSystem().ReadFileStart(file.source, {claim.room, footprint}, n, error) &&
                         n == file.size;
            if (claim.good) {
                claim.block.data = claim.room;
                claim.block.size = n;
                claim.block.padded = RoundToSectors(n);
                std::memset(claim.room + n, 0, claim.block.padded - n);
            } else {
                claim.block = {};
            }
        }
        std::unique_lock lock(mutex);
        bool wake = false;
        for (CClaim& claim : claims) {
            slots[claim.k].block = std::move(claim.block);
            slots[claim.k].good = claim.good;
            slots[claim.k].done = true;
            wake = wake || (takerWaiting && claim.k == nextToTake);
        }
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
    // Workers wait until half of the ring and half of the files ahead are free again (or the
    // writer would wait): one wake-up serves many files. Waking them at every file costs the writer
    // more than it copies when the files are tiny.
    if (workersWaiting > 0 && MayRead() &&
        ((ringHead - ringTail <= budget / 2 && nextToRead - nextToTake <= kMaxFilesAhead / 2) ||
         nextToRead == nextToTake))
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
