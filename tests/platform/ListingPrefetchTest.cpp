/*
 * Walks a directory tree through a prefetcher and compares each listing it hands out with a direct
 * listing of the same path, first with 0 workers and then with 4. The tree contains a link to its
 * own top, so the walk carries a depth and stops descending at 3. Each round ends with a path that
 * does not exist, whose listing must come back unlisted and with its error.
 */
#include "platform/ListingPrefetch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>

#include "tests/platform/TempDir.h"

namespace {

using platform::CListingPrefetcher;

// The slash makes a file and a directory of one name differ, and the set makes the order of
// entries irrelevant.
std::set<std::string> Names(const platform::CListing& l)
{
    std::set<std::string> names;
    for (const auto& e : l.entries)
        names.insert(e.name + (e.isDirectory ? "/" : ""));
    return names;
}

// A tree with a link back to its top: the workers must not follow it without end, and what the
// reader takes must be what a plain listing gives.
TEST(ListingPrefetch, TakesWhatAPlainListingGivesAndSurvivesLoops)
{
    CTempDir dir;
    ASSERT_TRUE(dir.Valid());
    for (int i = 0; i < 20; ++i) {
        const std::string sub = "top/d" + std::to_string(i);
        std::filesystem::create_directories(dir / (sub + "/inner"));
        dir.Write(sub + "/f.txt", "x");
        dir.Write(sub + "/inner/g.txt", "y");
    }
    std::filesystem::create_directory_symlink(dir / "top", dir / "top/d0/back");

    for (unsigned workers : {0u, 4u}) {
        CListingPrefetcher prefetcher(workers);
        std::size_t taken = 0;
        std::function<void(const std::string&, int)> walk = [&](const std::string& path, int depth) {
            const auto listing = prefetcher.Take(path);
            ASSERT_TRUE(listing->listed) << path;
            platform::CListing plain;
            platform::CFileError error;
            ASSERT_TRUE(platform::ListDirectory(
                path, [&](const platform::CDirEntry& e) { return plain.entries.push_back(e), true; }, error));
            EXPECT_EQ(Names(*listing), Names(plain)) << path;
            ++taken;
            for (const auto& e : listing->entries) {
                if (!e.isDirectory || depth >= 3)
                    continue;
                EXPECT_EQ(prefetcher.HasSubdirectory(e.fullPath), platform::HasSubdirectory(e.fullPath)) << e.fullPath;
                walk(e.fullPath, depth + 1);
            }
        };
        walk(dir / "top", 0);
        // The top, its 20 subdirectories and their 20 inner ones make 41 listings, even before
        // those reached through the link.
        EXPECT_GT(taken, 40u);
        const auto missing = prefetcher.Take(dir / "nowhere");
        EXPECT_FALSE(missing->listed);
        EXPECT_EQ(missing->error.cause, platform::FileErrorCause::NotFound);
    }
}

}  // namespace
