// The read-ahead: it lists in the walk's own order, never more than its window ahead of the
// walk, holds a bounded number of folders whatever the tree, starts again where the walk turns
// up unexpectedly, follows no link, and does nothing when it is off.
#include "platform/file_system.h"
#include "platform/read_ahead.h"
#include "test_support/temp_drives.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <filesystem>
#include <mutex>
#include <thread>

namespace fs = std::filesystem;
using platform::ReadAhead;
using platform::ReadAheadSettings;

namespace {

// The folders below root (root itself first, as ""), in the order a depth-first walk that
// lists each folder as the host gives it visits them.
void walkOrder(const std::string& root, const std::string& relative,
               std::vector<std::string>& out) {
    out.push_back(relative);
    DIR* dir = opendir((relative.empty() ? root : root + "/" + relative).c_str());
    if (!dir)
        return;
    std::vector<std::string> folders;
    while (const dirent* e = readdir(dir)) {
        const std::string name = e->d_name;
        if (name != "." && name != ".." && e->d_type == DT_DIR)
            folders.push_back(name);
    }
    closedir(dir);
    for (const auto& f : folders)
        walkOrder(root, relative.empty() ? f : relative + "/" + f, out);
}

class ReadAheadTest : public ::testing::Test {
  protected:
    testsupport::TempDrives drives;
    std::string root;
    std::mutex mutex;
    std::vector<std::string> listed; // relative, in the order the read-ahead told them
    const ReadAheadSettings saved = platform::readAheadSettings();

    void SetUp() override {
        root = drives.addDrive('D') + "/tree";
        platform::setFaultHook([this](platform::FsOp op, const std::string& path) {
            // Companion folders are told by their own paths; only the tree's count here.
            if (op == platform::FsOp::ReadAhead &&
                (path == root || path.rfind(root + "/", 0) == 0)) {
                std::lock_guard lock(mutex);
                listed.push_back(path == root ? std::string() : path.substr(root.size() + 1));
            }
            return platform::WinError::Success;
        });
    }
    void TearDown() override {
        platform::setFaultHook({});
        platform::setReadAheadSettings(saved);
    }
    static void use(int threads, int window, int mostFound = 4096) {
        platform::setReadAheadSettings(ReadAheadSettings{threads, window, false, mostFound});
    }
    // Waits until the read-ahead has told n folders (or a while has passed), then a little more
    // so that a folder beyond the bound would show.
    std::vector<std::string> listedAfter(std::size_t n) {
        for (int i = 0; i < 500; ++i) {
            {
                std::lock_guard lock(mutex);
                if (listed.size() >= n)
                    break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        std::lock_guard lock(mutex);
        return listed;
    }
    // top folders, each with `inner` folders holding one leaf each.
    void makeTree(int top, int inner) {
        for (int i = 0; i < top; ++i)
            for (int j = 0; j < inner; ++j)
                fs::create_directories(root + "/t" + std::to_string(i) + "/m" + std::to_string(j) +
                                       "/leaf");
    }
    std::string host(const std::string& relative) const {
        return relative.empty() ? root : root + "/" + relative;
    }
};

TEST_F(ReadAheadTest, ListsInTheWalksOrderNoFurtherThanTheWindow) {
    makeTree(3, 4);
    std::vector<std::string> order;
    walkOrder(root, "", order);
    ASSERT_EQ(order.size(), 1u + 3 + 12 + 12);

    use(1, 5);
    ReadAhead readAhead(root, {});
    readAhead.entering(root);
    // The walk's own folder and the five after it.
    EXPECT_EQ(listedAfter(6), std::vector<std::string>(order.begin(), order.begin() + 6));

    // The walk moves on by three folders: three more are read ahead, in order.
    for (std::size_t i = 1; i <= 3; ++i)
        readAhead.entering(host(order[i]));
    EXPECT_EQ(listedAfter(9), std::vector<std::string>(order.begin(), order.begin() + 9));
    EXPECT_EQ(readAhead.counts().restarts, 0u);
}

TEST_F(ReadAheadTest, SeveralThreadsListEveryFolderOnceAheadOfTheWalk) {
    makeTree(6, 6);
    std::vector<std::string> order;
    walkOrder(root, "", order);

    use(4, 16);
    ReadAhead readAhead(root, {drives.hostRoot('D')});
    for (const auto& folder : order) {
        readAhead.entering(host(folder));
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    auto seen = listedAfter(order.size());
    std::sort(seen.begin(), seen.end());
    auto all = order;
    std::sort(all.begin(), all.end());
    EXPECT_EQ(seen, all);
    EXPECT_LE(readAhead.counts().mostHeld, 16u * (1 + 6));
}

TEST_F(ReadAheadTest, HoldsABoundedNumberOfFoldersWhateverTheirCount) {
    for (int i = 0; i < 300; ++i)
        fs::create_directories(root + "/wide/f" + std::to_string(i));
    use(2, 8, 100);
    ReadAhead readAhead(root, {});
    readAhead.entering(root);
    listedAfter(9);
    EXPECT_LE(readAhead.counts().mostHeld, 100u + 8u);
    EXPECT_EQ(readAhead.counts().listed, 9u); // the walk's folder and eight ahead
}

TEST_F(ReadAheadTest, StartsAgainWhereTheWalkTurnsUpUnexpectedly) {
    makeTree(2, 2);
    use(1, 3);
    ReadAhead readAhead(root, {});
    readAhead.entering(root);
    listedAfter(4);
    {
        std::lock_guard lock(mutex);
        listed.clear();
    }
    // A folder made after its parent was read ahead: the read-ahead goes on from there, its
    // parent listed again to find what follows it.
    fs::create_directories(root + "/t1/new/a");
    readAhead.entering(host("t1/new"));
    const auto seen = listedAfter(3);
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(seen.begin(), seen.begin() + 3),
              (std::vector<std::string>{"t1", "t1/new", "t1/new/a"}));
    EXPECT_LE(seen.size(), 2u + 3u); // the window: three ahead of the walk's folder
    EXPECT_EQ(readAhead.counts().restarts, 1u);
}

TEST_F(ReadAheadTest, FollowsNoLink) {
    fs::create_directories(root + "/real/inside");
    fs::create_directories(drives.hostRoot('D') + "/outside/x");
    fs::create_directory_symlink(drives.hostRoot('D') + "/outside", root + "/link");
    use(2, 64);
    ReadAhead readAhead(root, {});
    readAhead.entering(root);
    auto seen = listedAfter(3);
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<std::string>{"", "real", "real/inside"}));
}

TEST_F(ReadAheadTest, OffListsNothing) {
    makeTree(2, 2);
    use(0, 64);
    {
        ReadAhead readAhead(root, {});
        readAhead.entering(root);
        EXPECT_EQ(readAhead.counts().listed, 0u);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::lock_guard lock(mutex);
    EXPECT_TRUE(listed.empty());
}

} // namespace
