/*
 * Collects writes into runs, each a contiguous stretch of the file. WriteAt first pushes out held
 * bytes that its range overlaps, then appends to a run ending at its offset or gets one from
 * StartRun. Held bytes leave memory through FlushRun, which hands them to WriteFile. Runs share a
 * pool of at most maxBuffers buffers, lent while a run holds bytes and returned by FlushRun.
 * Destruction writes nothing, so Flush, Close or Unwrap must come before it.
 */
#include "image/WriteBehind.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace image {

// At most maxBuffers runs hold bytes at once, so one run more guarantees StartRun an empty one to
// reuse when the table is full: 32 buffers with a runCount of 10 give 33 runs.
CWriteBehind::CWriteBehind(std::unique_ptr<platform::IFile> target, std::size_t bytesPerRun, std::size_t buffers,
                           std::size_t runCount)
    : file(std::move(target)), runBytes(bytesPerRun), maxBuffers(buffers), maxRuns(std::max<std::size_t>(runCount, buffers + 1))
{
    runs.reserve(maxRuns);
}

bool CWriteBehind::WriteFile(std::uint64_t offset, const std::uint8_t* data, std::size_t size,
                             platform::CFileError& error)
{
    ++fileWrites;
    return file->WriteAt(offset, {data, size}, error);
}

void CWriteBehind::Wrap(std::unique_ptr<platform::IFile>& target)
{
    target = std::make_unique<CWriteBehind>(std::move(target));
}

bool CWriteBehind::Unwrap(std::unique_ptr<platform::IFile>& target, platform::CFileError& error)
{
    auto* behind = dynamic_cast<CWriteBehind*>(target.get());
    if (!behind)
        return true;
    const bool flushed = behind->Flush(error);
    // Assigning target destroys the wrapper, so the inner file is moved out of it first, even
    // after a failed flush.
    std::unique_ptr<platform::IFile> inner = std::move(behind->file);
    target = std::move(inner);
    return flushed;
}

bool CWriteBehind::FlushOverlapping(std::uint64_t offset, std::uint64_t end, platform::CFileError& error)
{
    // The range is half-open: a run at 0 holding 100 bytes does not overlap a write at 100, so it
    // stays in memory to be continued.
    for (auto& r : runs)
        if (r.fill > 0 && r.start < end && offset < r.start + r.fill && !FlushRun(r, error))
            return false;
    return true;
}

bool CWriteBehind::ReadAt(std::uint64_t offset, std::span<std::uint8_t> data, std::size_t& bytesRead,
                          platform::CFileError& error)
{
    return FlushOverlapping(offset, offset + data.size(), error) && file->ReadAt(offset, data, bytesRead, error);
}

bool CWriteBehind::SetLength(std::uint64_t length, platform::CFileError& error)
{
    return Flush(error) && file->SetLength(length, error);
}

bool CWriteBehind::GetLength(std::uint64_t& length, platform::CFileError& error)
{
    return Flush(error) && file->GetLength(length, error);
}

std::unique_ptr<platform::IFile> CWriteBehind::Duplicate(platform::CFileError& error)
{
    return Flush(error) ? file->Duplicate(error) : nullptr;
}

bool CWriteBehind::Sync(platform::CFileError& error)
{
    return Flush(error) && file->Sync(error);
}

bool CWriteBehind::Close(platform::CFileError& error)
{
    // The file is closed even when the flush failed, and the flush error is the one reported,
    // since it came first.
    const bool flushed = Flush(error);
    platform::CFileError closing;
    const bool closed = file->Close(closing);
    if (flushed && !closed)
        error = closing;
    return flushed && closed;
}

bool CWriteBehind::FlushRun(CRun& run, platform::CFileError& error)
{
    if (run.fill == 0)
        return true;
    const bool written = WriteFile(run.start, run.buffer, run.fill, error);
    // Done after a failed write too: the run drops its bytes and returns its buffer, but remembers
    // its end so that a later write there still joins it.
    run.start += run.fill;
    run.fill = 0;
    freeBuffers.push_back(run.buffer);
    run.buffer = nullptr;
    return written;
}

CWriteBehind::CRun* CWriteBehind::StartRun(std::uint64_t offset, platform::CFileError& error)
{
    CRun* run = nullptr;
    if (runs.size() < maxRuns) {
        run = &runs.emplace_back();
    } else {
        // The run continued longest ago, preferring one that holds nothing.
        for (auto& r : runs)
            if (!run || (r.fill == 0) > (run->fill == 0) ||
                ((r.fill == 0) == (run->fill == 0) && r.lastUse < run->lastUse))
                run = &r;
        if (!FlushRun(*run, error))
            return nullptr;
    }
    run->start = offset;
    run->lastUse = ++clock;
    return run;
}

bool CWriteBehind::WriteAt(std::uint64_t offset, std::span<const std::uint8_t> bytes, platform::CFileError& error)
{
    const std::uint8_t* data = bytes.data();
    std::size_t size = bytes.size();
    if (size == 0)
        return true;
    const std::uint64_t end = offset + size;
    CRun* run = nullptr;
    // Bytes held for where this write goes reach the file first, so that the later bytes win.
    if (!FlushOverlapping(offset, end, error))
        return false;
    // Several runs can end at the same offset. With one at 0 holding 100 bytes and an empty one at
    // 100, a write at 100 joins the first.
    for (auto& r : runs)
        if (r.start + r.fill == offset && (!run || r.fill > run->fill))
            run = &r;
    if (size >= runBytes) {
        // The run must be empty before its start moves to end below, or its held bytes would later
        // go to the wrong offset.
        if (run && !FlushRun(*run, error))
            return false;
        if (!WriteFile(offset, data, size, error))
            return false;
        if (!run && !(run = StartRun(end, error)))
            return false;
        run->start = end;  // small writes that continue this one still join up
        run->lastUse = ++clock;
        return true;
    }
    // With 262144-byte buffers and 262000 bytes held, a 400-byte write adds 144, flushes the full
    // run, then puts the other 256 in a fresh buffer.
    while (size > 0) {
        if (!run && !(run = StartRun(offset, error)))
            return false;
        run->lastUse = ++clock;
        if (!run->buffer) {
            if (!freeBuffers.empty()) {
                run->buffer = freeBuffers.back();
                freeBuffers.pop_back();
            } else if (owned.size() < maxBuffers) {
                std::unique_ptr<std::uint8_t[]> made(new (std::nothrow) std::uint8_t[runBytes]);
                if (made)
                    run->buffer = owned.emplace_back(std::move(made)).get();
            }
            if (!run->buffer) {
                // Every buffer is in use: the run continued longest ago gives up its own.
                CRun* oldest = nullptr;
                for (auto& r : runs)
                    if (&r != run && r.fill > 0 && (!oldest || r.lastUse < oldest->lastUse))
                        oldest = &r;
                if (!oldest) {  // no memory at all: straight to the file
                    if (!WriteFile(offset, data, size, error))
                        return false;
                    // Still correct when an earlier pass buffered part of the data, as end belongs
                    // to the whole write.
                    run->start = end;
                    return true;
                }
                if (!FlushRun(*oldest, error))
                    return false;
                // FlushRun has just returned the oldest run's buffer, so the list is not empty.
                run->buffer = freeBuffers.back();
                freeBuffers.pop_back();
            }
        }
        const std::size_t n = std::min(size, runBytes - run->fill);
        std::memcpy(run->buffer + run->fill, data, n);
        run->fill += n;
        data += n;
        offset += n;
        size -= n;
        // Flushing at once when full keeps fill below runBytes between passes, so n is never zero
        // and the loop advances.
        if (run->fill == runBytes && !FlushRun(*run, error))
            return false;
    }
    return true;
}

bool CWriteBehind::Flush(platform::CFileError& error)
{
    std::vector<CRun*> held;
    for (auto& r : runs)
        if (r.fill > 0)
            held.push_back(&r);
    // Ascending offsets let the file be written front to back.
    std::sort(held.begin(), held.end(), [](const CRun* a, const CRun* b) { return a->start < b->start; });
    bool ok = true;
    for (CRun* r : held) {
        // A separate error for each run keeps the first failure while the remaining runs are still
        // written.
        platform::CFileError failed;
        if (!FlushRun(*r, failed) && ok) {
            error = failed;
            ok = false;
        }
    }
    return ok;
}

}  // namespace image
