// Change notifications on one folder, through the process's one inotify instance.
#include "platform/change_notification.h"
#include "test_support/temp_drives.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <thread>

namespace fs = std::filesystem;

namespace {

using platform::Handle;
using platform::InvalidHandleValue;
using platform::WaitObject0;
using platform::WaitTimeout;
namespace notify = platform::notify;

// Waits long enough for any report to arrive; never reached when the layer works.
constexpr std::uint32_t Guard = 10000;

// Maps S: to a temporary folder holding two separate trees: w, where the tests make their changes,
// and sentinel, whose own handle serves as a fence. Because settle() waits for a report from the
// sentinel, a test can state that something was not reported without sleeping and hoping.
class ChangeNotifications : public ::testing::Test {
  protected:
    void SetUp() override {
        root = drives.addDrive('S');
        fs::create_directories(root + "/w/sub/deep");
        fs::create_directories(root + "/sentinel");
        std::ofstream(root + "/w/file.txt") << "x";
        // Opened before the test body takes its first figures, so a count taken as `before`
        // already includes the sentinel's watch, and differences show just what the test added.
        sentinel = platform::findFirstChangeNotification("S:\\sentinel", false, notify::FileName);
        ASSERT_NE(sentinel, InvalidHandleValue);
    }
    void TearDown() override {
        platform::findCloseChangeNotification(sentinel);
        // The watch-limit test installs a function that refers to a local variable of its body.
        // Leaving it in place would let the next test's SetUp call it after that variable is gone.
        platform::setAddWatchFunction({});
    }
    // The instance's events arrive in order: once a later change in another folder has been
    // reported, every earlier one has been too.
    void settle() {
        // The counter gives a fresh name at every call. The sentinel filters on file names, and
        // opening a file that already exists adds no name, so a reused one would leave the wait
        // below without a report.
        std::ofstream(root + "/sentinel/f" + std::to_string(m_sentinels++)) << "";
        ASSERT_EQ(platform::waitForSingleObject(sentinel, Guard), WaitObject0);
        // Arms the sentinel again. Without this it would still be signalled at the next settle(),
        // which would then return before its own event had been read.
        ASSERT_TRUE(platform::findNextChangeNotification(sentinel));
    }
    // Tells whether a change made before this call was reported to h. It does not re-arm h, so a
    // handle that is signalled stays so until the test calls findNextChangeNotification.
    bool signalled(Handle h) {
        settle();
        // A wait of 0 is enough because settle() has already let the earlier events through; false
        // therefore means not reported rather than not yet reported.
        return platform::waitForSingleObject(h, 0) == WaitObject0;
    }

    testsupport::TempDrives drives;
    std::string root;
    Handle sentinel = InvalidHandleValue;
    int m_sentinels = 0;
};

// One row: the filter to watch \w with, the change to make there, and whether the handle must be
// signalled by it. `change` receives the host path of \w and is a plain function pointer, so the
// lambdas in the table cannot capture anything.
struct Case {
    const char* name;
    std::uint32_t filter;
    void (*change)(const std::string& w);
    bool reported;
};

// WithParamInterface adds just the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the one ChangeNotifications already has.
class ChangeCases : public ChangeNotifications, public ::testing::WithParamInterface<Case> {};

TEST_P(ChangeCases, OnlyTheFolderOwnEntriesOfTheFilteredKindsAreReported) {
    // The handle has to exist before the change is made: inotify reports what happens after a
    // watch is added, not what is already there.
    const Handle h = platform::findFirstChangeNotification("S:\\w", false, GetParam().filter);
    ASSERT_NE(h, InvalidHandleValue);
    GetParam().change(root + "/w");
    // One comparison serves both kinds of row, since signalled() gives a settled answer for true
    // and for false.
    EXPECT_EQ(signalled(h), GetParam().reported);
    EXPECT_TRUE(platform::findCloseChangeNotification(h));
}

// The trailing lambda uses the row's name as the test name, so names must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Changes, ChangeCases,
    ::testing::Values(
        Case{"NewSubfolder", notify::DirName,
             [](const std::string& w) { fs::create_directory(w + "/new"); }, true},
        Case{"RenamedSubfolder", notify::DirName,
             [](const std::string& w) { fs::rename(w + "/sub", w + "/moved"); }, true},
        Case{"RemovedSubfolder", notify::DirName,
             [](const std::string& w) {
                 // fs::remove takes an empty folder only, so deep goes first. That step changes
                 // sub, not w; it is the removal of sub itself that counts as a change of w's own
                 // entries.
                 fs::remove(w + "/sub/deep");
                 fs::remove(w + "/sub");
             },
             true},
        Case{"SubfolderAttributes", notify::Attributes,
             [](const std::string& w) { ::chmod((w + "/sub").c_str(), 0555); }, true},
        Case{"FileUnderFolderFilter", notify::DirName,
             [](const std::string& w) { std::ofstream(w + "/new.txt") << ""; }, false},
        Case{"FileUnderFileFilter", notify::FileName,
             [](const std::string& w) { std::ofstream(w + "/new.txt") << ""; }, true},
        Case{"FolderUnderFileFilter", notify::FileName,
             [](const std::string& w) { fs::create_directory(w + "/new"); }, false},
        Case{"AttributesUnderNameFilter", notify::DirName | notify::FileName,
             [](const std::string& w) { ::chmod((w + "/sub").c_str(), 0555); }, false},
        Case{"TwoLevelsDown", notify::DirName | notify::FileName | notify::Attributes,
             [](const std::string& w) {
                 // These changes touch deep and its entries, while w's direct entry sub stays as
                 // it is. The filter holds all three kinds, so a missing report comes from the
                 // depth and not from the filter.
                 fs::create_directory(w + "/sub/deep/new");
                 std::ofstream(w + "/sub/deep/f") << "";
                 ::chmod((w + "/sub/deep").c_str(), 0555);
             },
             false},
        Case{"WatchedFolderRemoved", notify::DirName,
             [](const std::string& w) { fs::remove_all(w); }, true}),
    [](const auto& param) { return std::string(param.param.name); });

// Covers the usual loop of wait, list the folder, findNext. A change that falls between the wait
// and findNext must not be lost, or the caller would go on showing an old listing.
TEST_F(ChangeNotifications, AChangeWhileBusyIsReportedAfterFindNext) {
    const Handle h = platform::findFirstChangeNotification("S:\\w", false, notify::DirName);
    ASSERT_NE(h, InvalidHandleValue);
    fs::create_directory(root + "/w/one");
    ASSERT_EQ(platform::waitForSingleObject(h, Guard), WaitObject0);
    // Until findNext the handle stays signalled.
    EXPECT_EQ(platform::waitForSingleObject(h, 0), WaitObject0);
    fs::create_directory(root + "/w/two"); // while the caller lists the folder
    // Makes sure the event for "two" has been read while h is still signalled. Otherwise it might
    // arrive after findNext, and the test would pass without touching the case it is about.
    settle();
    ASSERT_TRUE(platform::findNextChangeNotification(h));
    // findNext found the change to "two" waiting and left the handle signalled, so a wait of 0
    // succeeds at once.
    EXPECT_EQ(platform::waitForSingleObject(h, 0), WaitObject0);
    ASSERT_TRUE(platform::findNextChangeNotification(h));
    // Both changes have now been reported. With nothing pending, the second findNext clears the
    // handle.
    EXPECT_EQ(platform::waitForSingleObject(h, 0), WaitTimeout);
    platform::findCloseChangeNotification(h);
}

TEST_F(ChangeNotifications, TwoHandlesOnOneFolderShareItsWatch) {
    // Taken as a starting point because the sentinel has a watch too; the checks below compare
    // with this figure rather than with a fixed number.
    const auto before = platform::changeNotificationFigures();
    const Handle names = platform::findFirstChangeNotification("S:\\w", false, notify::DirName);
    // Another spelling of the same folder: different case, a detour through "..", and a closing
    // backslash. The two handles can share a watch only if paths are brought to one form before
    // they are compared.
    const Handle attrs =
        platform::findFirstChangeNotification("s:\\W\\..\\w\\", false, notify::Attributes);
    ASSERT_NE(names, InvalidHandleValue);
    ASSERT_NE(attrs, InvalidHandleValue);
    EXPECT_EQ(platform::changeNotificationFigures().watches, before.watches + 1);
    // The sentinel and both handles run through a single inotify instance.
    EXPECT_EQ(platform::changeNotificationFigures().inotifyInstances, 1);
    ::chmod((root + "/w/sub").c_str(), 0555);
    // The shared watch has to deliver both kinds of change, yet each handle still answers by its
    // own filter: the chmod reaches attrs and not names.
    EXPECT_FALSE(signalled(names));
    EXPECT_TRUE(signalled(attrs));
    // Closing one of two sharers must leave the watch in place for the other, which the next
    // change proves.
    platform::findCloseChangeNotification(attrs);
    fs::create_directory(root + "/w/new");
    EXPECT_TRUE(signalled(names));
    platform::findCloseChangeNotification(names);
    // With the last sharer closed, the count is back where it started.
    EXPECT_EQ(platform::changeNotificationFigures().watches, before.watches);
}

// A closed handle's watch is removed later, by the reader: a folder watched again before that
// keeps its watch (the kernel gives the same one back), and nothing is left once all are closed.
TEST_F(ChangeNotifications, AFolderWatchedAgainRightAfterACloseKeepsItsWatch) {
    const auto before = platform::changeNotificationFigures();
    // Whether the close and the new watch overlap with the reader depends on timing, so one pass
    // might miss it; twenty give it more chances.
    for (int round = 0; round < 20; ++round) {
        const Handle old = platform::findFirstChangeNotification("S:\\w", false, notify::DirName);
        ASSERT_NE(old, InvalidHandleValue);
        platform::findCloseChangeNotification(old);
        // Deliberately no settle() between the close and this call, so that the removal of the old
        // watch may still be outstanding when the folder is watched again.
        const Handle again = platform::findFirstChangeNotification("S:\\w", false, notify::DirName);
        ASSERT_NE(again, InvalidHandleValue);
        settle(); // whatever removal was under way is done
        // The folders stay from round to round, so the name carries the round number; making an
        // existing folder again would change nothing and report nothing.
        fs::create_directory(root + "/w/n" + std::to_string(round));
        EXPECT_TRUE(signalled(again)) << round;
        platform::findCloseChangeNotification(again);
    }
    // `watches` is compared at once, whereas `kernelWatches` below is polled, because the reader
    // gives the kernel's watches back some time after the close.
    EXPECT_EQ(platform::changeNotificationFigures().watches, before.watches);
    // The reader's batch comes soon after the last close.
    for (int tries = 0; tries < 1000; ++tries) {
        // Polls for at most 1000 times 10 ms, about ten seconds, and stops at the first match. The
        // expectation after the loop reports the failure if the count does not come down.
        if (platform::changeNotificationFigures().kernelWatches == before.kernelWatches)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(platform::changeNotificationFigures().kernelWatches, before.kernelWatches);
}

TEST_F(ChangeNotifications, WhatCannotBeWatchedGivesAnInvalidHandle) {
    struct Bad {
        const char* path;
        bool subtree;
        std::uint32_t filter;
        platform::WinError error;
    };
    // The first four rows fail because of the path: missing, a file, an unmapped drive, a network
    // share. The last two name a folder that can be watched, so their InvalidParameter comes from
    // the subtree flag and from the filter value.
    const Bad cases[] = {
        {"S:\\missing", false, notify::DirName, platform::WinError::PathNotFound},
        {"S:\\w\\file.txt", false, notify::DirName, platform::WinError::DirectoryInvalid},
        {"Q:\\", false, notify::DirName, platform::WinError::PathNotFound},
        {"\\\\server\\share", false, notify::DirName, platform::WinError::PathNotFound},
        {"S:\\w", true, notify::DirName, platform::WinError::InvalidParameter},
        {"S:\\w", false, 0x10, platform::WinError::InvalidParameter},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::findFirstChangeNotification(c.path, c.subtree, c.filter),
                  InvalidHandleValue)
            << c.path;
        // Read straight after the failing call, before the next row makes another one.
        EXPECT_EQ(platform::lastWaitError(), c.error) << c.path;
    }
    EXPECT_FALSE(platform::findNextChangeNotification(InvalidHandleValue));
    // A valid handle of the wrong kind. Both notification calls must refuse it, and since the
    // refused close leaves it open, closeHandle ends it below.
    const Handle event = platform::createEvent(false, false);
    EXPECT_FALSE(platform::findNextChangeNotification(event));
    EXPECT_FALSE(platform::findCloseChangeNotification(event));
    platform::closeHandle(event);
}

TEST_F(ChangeNotifications, AtTheWatchLimitNewHandlesAreInvalidAndTheOthersWorkOn) {
    for (int i = 0; i < 4; ++i)
        fs::create_directories(root + "/many/f" + std::to_string(i));
    int allowed = 2;
    platform::setAddWatchFunction([&](int fd, const std::string& host, std::uint32_t mask) {
        if (allowed == 0) {
            // ENOSPC is what inotify_add_watch reports when the user's limit on watches is
            // reached. Simulating it spares the test from using up the real limit.
            errno = ENOSPC;
            return -1;
        }
        // Goes from 2 to 1 to 0, so f0 and f1 get real watches while f2 and f3 are turned away.
        --allowed;
        return ::inotify_add_watch(fd, host.c_str(), mask);
    });
    std::vector<Handle> handles;
    for (int i = 0; i < 4; ++i)
        handles.push_back(platform::findFirstChangeNotification("S:\\many\\f" + std::to_string(i),
                                                                false, notify::DirName));
    EXPECT_NE(handles[0], InvalidHandleValue);
    EXPECT_NE(handles[1], InvalidHandleValue);
    EXPECT_EQ(handles[2], InvalidHandleValue);
    EXPECT_EQ(handles[3], InvalidHandleValue);
    // The kernel's ENOSPC reaches the caller as this Windows error and not as a full disk.
    EXPECT_EQ(platform::lastWaitError(), platform::WinError::TooManyOpenFiles);
    // The refusals must not disturb the watches already held: f1 still reports, and f0, where
    // nothing changed, stays quiet.
    fs::create_directory(root + "/many/f1/new");
    EXPECT_TRUE(signalled(handles[1]));
    EXPECT_FALSE(signalled(handles[0]));
    // A watch given back makes room again.
    platform::findCloseChangeNotification(handles[0]);
    // The counter does not follow removals, so the room made by the close is granted by hand. The
    // folder tried next, f3, is one that was refused before.
    allowed = 1;
    const Handle again =
        platform::findFirstChangeNotification("S:\\many\\f3", false, notify::DirName);
    EXPECT_NE(again, InvalidHandleValue);
    platform::findCloseChangeNotification(again);
    platform::findCloseChangeNotification(handles[1]);
}

TEST_F(ChangeNotifications, AWaitTakesTheFirstOfEventsAndNotifications) {
    const Handle stop = platform::createEvent(false, false);
    const Handle restart = platform::createEvent(false, false);
    const Handle watch = platform::findFirstChangeNotification("S:\\w", false, notify::DirName);
    ASSERT_NE(watch, InvalidHandleValue);
    // The order matters: the result is WaitObject0 plus the index, and when several handles are
    // signalled the lowest index wins.
    const Handle list[] = {stop, restart, watch};
    fs::create_directory(root + "/w/new");
    EXPECT_EQ(platform::waitForMultipleObjects(list, Guard), WaitObject0 + 2);
    ASSERT_TRUE(platform::setEvent(stop));
    // The watch is still signalled, as findNext has not been called, but stop stands before it in
    // the list and is returned.
    EXPECT_EQ(platform::waitForMultipleObjects(list, Guard), WaitObject0 + 0);
    ASSERT_TRUE(platform::findNextChangeNotification(watch));
    // A timeout here shows two things: the wait that returned stop also reset it, and findNext
    // cleared the watch.
    EXPECT_EQ(platform::waitForMultipleObjects(list, 0), WaitTimeout);
    EXPECT_TRUE(platform::closeHandle(watch)); // CloseHandle ends a notification too
    platform::closeHandle(stop);
    platform::closeHandle(restart);
}

} // namespace
