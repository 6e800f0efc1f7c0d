#include "image/FileReadAhead.h"

#include "platform/File.h"

namespace image {

namespace {
// How far the workers may run ahead of the writer.
constexpr std::size_t kMaxFilesAhead = 256;
constexpr std::size_t kMaxBytesAhead = 32u << 20;
}  // namespace

CFileReadAhead::CFileReadAhead(std::vector<CFile> list, unsigned workers) : files(std::move(list)), slots(files.size())
{
    if (files.empty())
        return;
    for (unsigned i = 0; i < workers; ++i)
        threads.emplace_back([this] { Work(); });
}

CFileReadAhead::~CFileReadAhead()
{
    {
        std::lock_guard lock(mutex);
        stopping = true;
    }
    changed.notify_all();
    for (auto& t : threads)
        t.join();
}

void CFileReadAhead::Work()
{
    for (;;) {
        std::size_t k;
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [this] {
                return stopping || (nextToRead < files.size() && nextToRead - nextToTake < kMaxFilesAhead &&
                                    bytesAhead < kMaxBytesAhead);
            });
            if (stopping)
                return;
            k = nextToRead++;
            bytesAhead += files[k].size;
        }
        const CFile& file = files[k];
        std::vector<std::uint8_t> data;
        bool good = false;
        platform::CFileError error;
        if (auto input = platform::OpenFile(file.source, platform::OpenMode::Read, error)) {
            // One byte more than recorded: a file that grew shows itself.
            data.resize(std::min<std::size_t>(file.size + 1u, kMaxSize));
            std::size_t n = 0;
            good = input->ReadAt(0, data, n, error) && n == file.size;
            data.resize(good ? n : 0);
            (void)input->Close(error);
        }
        std::lock_guard lock(mutex);
        slots[k].data = std::move(data);
        slots[k].good = good;
        slots[k].done = true;
        changed.notify_all();
    }
}

bool CFileReadAhead::Take(std::uint32_t item, std::vector<std::uint8_t>& data)
{
    std::unique_lock lock(mutex);
    if (threads.empty() || nextToTake >= files.size() || files[nextToTake].item != item)
        return false;
    const std::size_t k = nextToTake;
    changed.wait(lock, [&] { return slots[k].done; });
    ++nextToTake;
    bytesAhead -= files[k].size;
    const bool good = slots[k].good;
    data = std::move(slots[k].data);
    slots[k].data = {};
    changed.notify_all();
    return good;
}

}  // namespace image
