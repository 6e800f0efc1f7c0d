// A directory larger than the part listed entry by entry: the rest is looked at on several
// threads, and the listing must still be exactly what one thread reading it in turn gives.

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/DirectoryList.h"
#include "tests/platform/TempDir.h"

using namespace platform;

namespace {

struct CSeen {
    std::string name;
    std::uint64_t size;
    bool isDirectory;
    bool operator==(const CSeen&) const = default;
};

class LargeDirectory : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.Valid());
        for (int i = 0; i < 1000; ++i) {
            const std::string name = "entry" + std::to_string(i);
            if (i % 97 == 5)
                ASSERT_EQ(mkdir((dir / name).c_str(), 0777), 0);
            else if (i % 211 == 7)
                ASSERT_EQ(symlink("missing", (dir / name).c_str()), 0);  // dangling: left out
            else if (i == 640)
                ASSERT_EQ(mkfifo((dir / name).c_str(), 0666), 0);        // not a file: left out
            else if (i == 800)
                ASSERT_EQ(symlink("entry1", (dir / name).c_str()), 0);   // the target's size
            else
                dir.Write(name, std::string(std::size_t(i % 50), 'x'));
        }
    }

    // What reading the directory in turn and looking at each entry gives, in the order read.
    std::vector<CSeen> InTurn() const
    {
        std::vector<CSeen> seen;
        DIR* d = opendir(dir.Path().c_str());
        EXPECT_NE(d, nullptr);
        while (const dirent* e = readdir(d)) {
            struct stat st {};
            if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, "..") ||
                stat((dir / e->d_name).c_str(), &st) != 0 || (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)))
                continue;
            seen.push_back({e->d_name, S_ISDIR(st.st_mode) ? 0 : std::uint64_t(st.st_size), S_ISDIR(st.st_mode)});
        }
        closedir(d);
        return seen;
    }

    CTempDir dir;
};

TEST_F(LargeDirectory, ListsAsOneThreadReadingInTurnWould)
{
    const std::vector<CSeen> expected = InTurn();
    ASSERT_GT(expected.size(), 900u);
    std::vector<CSeen> listed;
    CFileError error;
    ASSERT_TRUE(ListDirectory(
        dir.Path(),
        [&](const CDirEntry& e) {
            listed.push_back({e.name, e.isDirectory ? 0 : e.size, e.isDirectory});
            return true;
        },
        error));
    EXPECT_TRUE(listed == expected);
}

TEST_F(LargeDirectory, StopsWhenTheCallbackSaysSoBeforeOrAfterTheSplit)
{
    for (const int stopAt : {1, 256, 257, 700}) {
        int calls = 0;
        CFileError error;
        EXPECT_TRUE(ListDirectory(dir.Path(), [&](const CDirEntry&) { return ++calls < stopAt; }, error));
        EXPECT_EQ(calls, stopAt);
    }
}

}  // namespace
