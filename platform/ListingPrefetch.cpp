#include "platform/ListingPrefetch.h"

#include <algorithm>

namespace platform {

namespace {
// Workers stop descending on their own while this many listed entries wait to be taken; what the
// user asks for explicitly is still listed. Keeps memory in step with the tree being read.
constexpr std::size_t kMaxPendingEntries = 200000;
}

bool CListing::HasSubdirectory() const
{
    return std::any_of(entries.begin(), entries.end(), [](const CDirEntry& e) { return e.isDirectory; });
}

unsigned CListingPrefetcher::DefaultWorkers()
{
    const unsigned cores = std::thread::hardware_concurrency();
    return std::clamp(cores, 2u, 4u);  // more only contend with each other in the kernel
}

CListingPrefetcher::CListingPrefetcher(unsigned workers)
{
    for (unsigned i = 0; i < workers; ++i)
        threads.emplace_back([this] { Work(); });
}

CListingPrefetcher::~CListingPrefetcher()
{
    {
        std::lock_guard lock(mutex);
        stopping = true;
    }
    workAvailable.notify_all();
    for (auto& t : threads)
        t.join();
}

std::shared_ptr<CListing> CListingPrefetcher::ListNow(const std::string& path)
{
    auto listing = std::make_shared<CListing>();
    listing->listed = ListDirectory(
        path, [&](const CDirEntry& e) { return listing->entries.push_back(e), true; }, listing->error,
        &listing->identity);
    return listing;
}

std::shared_ptr<CListingPrefetcher::CSlot> CListingPrefetcher::Enqueue(const std::string& path, bool urgent)
{
    auto& slot = slots[path];
    if (slot)
        return slot;
    slot = std::make_shared<CSlot>();
    slot->path = path;
    if (urgent)
        queue.push_front(slot);
    else
        queue.push_back(slot);
    workAvailable.notify_one();
    return slot;
}

void CListingPrefetcher::Request(const std::string& path)
{
    if (threads.empty())
        return;
    std::lock_guard lock(mutex);
    Enqueue(path, true);
}

void CListingPrefetcher::Work()
{
    for (;;) {
        std::shared_ptr<CSlot> slot;
        {
            std::unique_lock lock(mutex);
            workAvailable.wait(lock, [this] { return stopping || !queue.empty(); });
            if (stopping)
                return;
            slot = std::move(queue.front());
            queue.pop_front();
            if (slot->state != CSlot::State::Queued)
                continue;  // cancelled, or the user listed it itself
            slot->state = CSlot::State::Listing;
        }
        auto listing = ListNow(slot->path);
        std::lock_guard lock(mutex);
        Store(*slot, std::move(listing));
    }
}

void CListingPrefetcher::Store(CSlot& slot, std::shared_ptr<CListing> listing)
{
    slot.listing = std::move(listing);
    slot.state = CSlot::State::Done;
    pendingEntries += slot.listing->entries.size();
    // Subdirectories go to the front, last first, so that the first of them is listed next.
    const CListing& l = *slot.listing;
    if (l.listed && descended.insert(l.identity).second && pendingEntries < kMaxPendingEntries) {
        for (auto e = l.entries.rbegin(); e != l.entries.rend(); ++e)
            if (e->isDirectory && !slots.count(e->fullPath))
                Enqueue(e->fullPath, true);
    }
    listingDone.notify_all();
}

std::shared_ptr<const CListing> CListingPrefetcher::Take(const std::string& path)
{
    if (!threads.empty()) {
        std::unique_lock lock(mutex);
        const auto it = slots.find(path);
        if (it != slots.end()) {
            const auto slot = it->second;
            slots.erase(it);
            if (slot->state == CSlot::State::Queued) {
                // No worker has started on it: listing it here is quicker than waiting.
                slot->state = CSlot::State::Cancelled;
            } else {
                listingDone.wait(lock, [&] { return slot->state == CSlot::State::Done; });
                pendingEntries -= slot->listing->entries.size();
                return slot->listing;
            }
        }
    }
    return ListNow(path);
}

bool CListingPrefetcher::HasSubdirectory(const std::string& path)
{
    if (threads.empty())
        return platform::HasSubdirectory(path);
    std::unique_lock lock(mutex);
    const auto slot = Enqueue(path, true);
    if (slot->state == CSlot::State::Queued) {
        // Behind other work: list it here, and keep the listing for the Take that follows.
        slot->state = CSlot::State::Listing;
        lock.unlock();
        auto listing = ListNow(path);
        lock.lock();
        Store(*slot, std::move(listing));
    }
    listingDone.wait(lock, [&] { return slot->state == CSlot::State::Done; });
    return slot->listing->HasSubdirectory();
}

}  // namespace platform
