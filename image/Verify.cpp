// Reading a finished volume back: the primary directory tree is walked from the volume descriptor
// as any reader walks it, and every file's data that a record names is compared, by its digest,
// with what the writer copied there. A file whose record is missing, points elsewhere, gives
// another length, or whose data differs is named; the build then fails.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/Bytes.h"
#include "image/Digest.h"
#include "image/TransferBuffer.h"
#include "image/Zintra.h"

namespace image {

namespace {

constexpr std::uint32_t kVerifyingJobText = 62125;  // "正在校验光盘映像..."
constexpr std::uint32_t kVerifyFailedText = 62124;
constexpr std::size_t kMostNamed = 20;  // files named in the message; the rest are counted

namespace Record = DirectoryRecord;
namespace Descriptor = VolumeDescriptor;

struct CFound {
    std::uint32_t sector;
    std::uint32_t length;
};

}  // namespace

bool CZintra::VerifyImage()
{
    SendJobText(kVerifyingJobText);
    platform::CFileError error;
    // Reads length bytes of the volume from sector on into out; false (told) when the image cannot be read.
    auto read = [&](std::uint32_t sector, std::size_t length, std::vector<std::uint8_t>& out) {
        out.resize(length);
        std::size_t n = 0;
        if (!imageFile->ReadAt(SectorOffset(sector), out, n, error) || n != length) {
            if (!error)
                error = {platform::FileErrorCause::EndOfFile, imagePath, 0};
            ReportImageError(error);
            return false;
        }
        return true;
    };

    // The primary tree as a reader finds it: every file record's extent and length.
    std::vector<std::uint8_t> block;
    if (!read(kFirstVolumeSector, kSectorBytes, block))
        return false;
    std::vector<CFound> found;
    bool readable = block[Descriptor::kType] == Descriptor::kPrimary &&
                    std::equal(Descriptor::kStandardIdentifier.begin(), Descriptor::kStandardIdentifier.end(),
                               block.begin() + Descriptor::kStandardId);
    std::vector<CFound> directories;
    if (readable) {
        const std::uint8_t* root = &block[Descriptor::kRootRecord];
        directories.push_back({Record::Extent(root), Record::DataLength(root)});
    }
    std::unordered_set<std::uint32_t> listed;
    for (std::size_t d = 0; readable && d < directories.size(); ++d) {
        const CFound dir = directories[d];
        if (!listed.insert(dir.sector).second)
            continue;  // reached twice: a damaged tree would loop
        if (dir.length > dataSize) {
            readable = false;
            break;
        }
        if (!read(dir.sector, dir.length, block))
            return false;
        std::size_t index = 0;
        for (std::size_t at = 0; readable && at < block.size(); at += kSectorBytes) {
            const std::size_t n = std::min<std::size_t>(kSectorBytes, block.size() - at);
            readable = Record::ForEachIn({block.data() + at, n}, [&](const std::uint8_t* r) {
                if (index++ >= 2)  // after "." and ".."
                    (Record::IsDirectory(r) ? directories : found).push_back({Record::Extent(r), Record::DataLength(r)});
            });
        }
    }

    // Each written file is matched with the record of its first sector, then read back in volume order.
    std::unordered_map<std::uint32_t, std::uint32_t> recorded;  // sector -> length
    for (const CFound& f : found)
        if (f.length != 0)  // an empty file takes no sector: it may share its extent with the next file
            recorded.emplace(f.sector, f.length);
    std::vector<const CWrittenFile*> order;
    order.reserve(writtenFiles.size());
    for (const CWrittenFile& w : writtenFiles)
        order.push_back(&w);
    std::sort(order.begin(), order.end(), [](const auto* a, const auto* b) { return a->sector < b->sector; });
    std::uint64_t total = 0;
    for (const CWrittenFile* w : order)
        total += tree->GetItem(w->item)->size;
    SendTotal(total);

    std::vector<std::string> differing;
    std::size_t differingCount = 0;
    auto differs = [&](const CWrittenFile& w) {
        if (differing.size() < kMostNamed) {
            const std::string_view source = tree->SourcePathOf(w.item);
            differing.emplace_back(source.empty() ? tree->GetItem(w.item)->Name() : source);
        }
        ++differingCount;
    };
    // The files are checked in slices of the volume, one reader each: one thread alone cannot both
    // read and hash as fast as the disk cache delivers. Each slice keeps a window of the volume in
    // its own buffer; files lie in volume order, most of them smaller than a window, so one read
    // serves many. Progress and the gate's checkpoints stay with this thread.
    const std::uint64_t volumeEnd = std::uint64_t(kFirstVolumeSector) * kSectorBytes + dataSize;
    std::vector<char> bad(order.size(), 0);
    std::atomic<std::uint64_t> doneBytes{0};
    std::atomic<bool> stop{false};
    std::mutex errorLock;
    platform::CFileError firstError;
    auto checkSlice = [&](std::size_t from, std::size_t to, std::uint8_t* window, const std::function<void()>& afterFile) {
        std::uint64_t windowStart = 0;
        std::size_t windowBytes = 0;
        platform::CFileError sliceError;
        for (std::size_t i = from; i < to && !stop.load(std::memory_order_relaxed) && !Aborted(); ++i) {
            if (afterFile)
                afterFile();
            const CWrittenFile& w = *order[i];
            const std::uint32_t size = tree->GetItem(w.item)->size;
            const auto record = recorded.find(w.sector);
            if (!readable || record == recorded.end() || record->second != size) {
                bad[i] = 1;
                continue;
            }
            CDigest64 digest;
            for (std::uint64_t at = std::uint64_t(w.sector) * kSectorBytes, end = at + size; at < end;) {
                if (at < windowStart || at >= windowStart + windowBytes) {
                    windowStart = at;
                    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(kTransferBytes, volumeEnd - at));
                    if (!imageFile->ReadAt(SectorOffset(kFirstVolumeSector) + (at - kFirstVolumeSector * std::uint64_t(kSectorBytes)),
                                           {window, n}, windowBytes, sliceError) ||
                        windowBytes < std::min<std::uint64_t>(n, end - at)) {
                        if (!sliceError)
                            sliceError = {platform::FileErrorCause::EndOfFile, imagePath, 0};
                        std::lock_guard lock(errorLock);
                        if (!firstError)
                            firstError = sliceError;
                        stop = true;
                        return;
                    }
                }
                const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(end - at, windowStart + windowBytes - at));
                digest.Add(window + (at - windowStart), n);
                at += n;
                doneBytes.fetch_add(n, std::memory_order_relaxed);
            }
            if (digest.Value() != w.digest)
                bad[i] = 1;
        }
    };
    // Small volumes are read on this thread alone; larger ones in up to four slices of equal bytes.
    const std::size_t slices = static_cast<std::size_t>(std::clamp<std::uint64_t>(
        total / std::max<std::uint64_t>(verifySliceBytes, 1), 1, std::clamp<std::uint64_t>(std::thread::hardware_concurrency(), 1, 4)));
    std::vector<std::size_t> bounds{0};
    for (std::uint64_t sum = 0, i = 0; i < order.size(); ++i) {
        sum += tree->GetItem(order[i]->item)->size;
        if (bounds.size() < slices && sum >= total / slices * bounds.size())
            bounds.push_back(i + 1);
    }
    bounds.push_back(order.size());
    std::uint64_t reported = 0;
    const std::function<void()> report = [&] {
        const std::uint64_t now = doneBytes.load(std::memory_order_relaxed);
        SendDone(now - reported);
        reported = now;
    };
    if (bounds.size() == 2) {
        checkSlice(0, order.size(), transfer, report);
        report();
    } else {
        std::vector<std::vector<std::uint8_t>> windows(bounds.size() - 1, std::vector<std::uint8_t>(kTransferBytes));
        std::vector<std::thread> readers;
        std::atomic<std::size_t> running{bounds.size() - 1};
        for (std::size_t k = 0; k + 1 < bounds.size(); ++k)
            readers.emplace_back([&, k] {
                checkSlice(bounds[k], bounds[k + 1], windows[k].data(), {});
                --running;
            });
        while (running.load() != 0) {
            if (Aborted())
                stop = true;
            report();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        for (auto& reader : readers)
            reader.join();
        report();
    }
    if (Aborted())
        return false;
    if (firstError) {
        error = firstError;
        ReportImageError(error);
        return false;
    }
    for (std::size_t i = 0; i < order.size(); ++i)
        if (bad[i])
            differs(*order[i]);
    if (differingCount == 0)
        return true;
    std::string list;
    for (const std::string& name : differing)
        list += name + "\n";
    if (differingCount > differing.size())
        list += "... (" + std::to_string(differingCount - differing.size()) + ")\n";
    list.pop_back();
    const std::string args[] = {list};
    host.ShowMessage(kVerifyFailedText, args, host::Buttons::Ok, host::Icon::Error, host::Answer::Ok);
    return false;
}

}  // namespace image
