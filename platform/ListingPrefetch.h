#pragma once
// Reads directory listings ahead of the one thread that uses them, on a few worker threads, so
// that reading a whole tree of directories from the disk costs little more than its deepest path.
//
// The user asks for listings in its own order with Take; what Take returns is exactly what
// ListDirectory would have returned at about that time. Workers list what the user announced with
// Request and, below each listed directory, its subdirectories, deepest first, so that they stay
// close to a depth-first reader. A directory reached again through a link is not descended into
// by the workers (the user may still Take it: it is then listed on the spot), so links that lead
// back to an ancestor never make the workers run without end.

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/DirectoryList.h"

namespace platform {

struct CListing {
    bool listed = false;  // false: the directory could not be opened (error says why)
    CFileError error;
    CDirIdentity identity;
    std::vector<CDirEntry> entries;
    bool HasSubdirectory() const;
};

class CListingPrefetcher {
public:
    // workers 0: list everything on the spot, on the caller's thread.
    explicit CListingPrefetcher(unsigned workers);
    ~CListingPrefetcher();
    CListingPrefetcher(const CListingPrefetcher&) = delete;
    CListingPrefetcher& operator=(const CListingPrefetcher&) = delete;

    // The listing of path will be wanted soon (ahead of what the workers found on their own).
    void Request(const std::string& path);
    // The listing of path: a prefetched one (once), or one made now.
    std::shared_ptr<const CListing> Take(const std::string& path);
    // Whether the directory at path holds a subdirectory, from its listing when one is at hand.
    // The listing stays for a later Take.
    bool HasSubdirectory(const std::string& path);

    static unsigned DefaultWorkers();

private:
    struct CSlot {
        enum class State { Queued, Listing, Done, Cancelled } state = State::Queued;
        std::string path;
        std::shared_ptr<CListing> listing;
    };
    void Work();
    void Store(CSlot& slot, std::shared_ptr<CListing> listing);  // under the lock
    std::shared_ptr<CListing> ListNow(const std::string& path);
    std::shared_ptr<CSlot> Enqueue(const std::string& path, bool urgent);  // under the lock

    std::mutex mutex;
    std::condition_variable workAvailable;
    std::condition_variable listingDone;
    std::deque<std::shared_ptr<CSlot>> queue;  // front: listed next
    std::unordered_map<std::string, std::shared_ptr<CSlot>> slots;
    struct CIdentityHash {
        std::size_t operator()(const CDirIdentity& id) const { return std::hash<std::uint64_t>()(id.inode * 31 + id.device); }
    };
    std::unordered_set<CDirIdentity, CIdentityHash> descended;
    std::size_t pendingEntries = 0;  // entries held in listings not yet taken
    bool stopping = false;
    std::vector<std::thread> threads;
};

}  // namespace platform
