// The folder walks (count, size, remove), item kinds, file sizes and the link rule.
#include "toolkit/myfiletools.h"
#include "toolkit_fixture.h"

#include <atomic>
#include <filesystem>

using namespace toolkit;
namespace fs = std::filesystem;

namespace {

using WalkTest = ToolkitTest;

// The five folders below t are x, y, y\p, y\q and y\q\r; t itself and the files do not count. A
// closing backslash or a small drive letter changes nothing, and a file, a missing item, an
// unmapped drive or a network share gives 0.
TEST_F(WalkTest, CountFoldersAtAllDepthsButNotTheFolderItself) {
    drives->makeTree("E:\\", {"t\\x\\", "t\\y\\p\\", "t\\y\\q\\r\\", "t\\f.txt", "t\\y\\g.txt",
                              "only\\a.txt", "only\\.hidden"});
    const struct {
        std::string path;
        int count;
    } cases[] = {
        {"E:\\t", 5},    {"E:\\t\\", 5},           {"e:\\t", 5}, // drive letter case
        {"E:\\only", 0}, {"E:\\t\\f.txt", 0},      {"E:\\missing", 0},
        {"Q:\\t", 0},    {"\\\\server\\share", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(countfolders(c.path), c.count) << c.path;
    }
}

TEST_F(WalkTest, CountFoldersOfADriveRootListsTheRoot) {
    drives->makeTree("E:\\", {"a\\", "b\\c\\"});
    EXPECT_EQ(countfolders("E:\\"), 3);
    // A bare "E:" is taken as the root of the drive, just like "E:\".
    EXPECT_EQ(countfolders("E:"), 3);
}

TEST_F(WalkTest, UnlistableFolderCountsAsEmpty) {
    drives->makeTree("E:\\", {"t\\a\\b\\", "t\\a\\c\\", "t\\d\\", "t\\a\\f.txt=1234"});
    // Only the listing of this one folder fails. It is still counted, since its parent lists it,
    // so a and d give 2; b and c inside it are missed, and so are the 4 bytes of f.txt.
    failOn(platform::FsOp::List, "E:\\t\\a");
    EXPECT_EQ(countfolders("E:\\t"), 2);
    EXPECT_EQ(foldersize("E:\\t"), 0);
}

TEST_F(WalkTest, FolderSizeCountsHiddenFilesAndEmptyFilesGiveZero) {
    // The text after "=" is the file's contents, so t holds 5 + 3 + 10 = 18 bytes, with the hidden
    // .hid and the subfolder included.
    drives->makeTree("E:\\", {"t\\a.txt=12345", "t\\.hid=abc", "t\\s\\b.bin=0123456789", "z\\e1",
                              "z\\sub\\e2", "z\\sub\\deeper\\"});
    const struct {
        std::string path;
        std::int64_t size;
    } cases[] = {{"E:\\t", 18},       {"E:\\t\\", 18},    {"E:\\t\\s", 10}, {"E:\\z", 0},
                 {"E:\\t\\a.txt", 0}, {"E:\\nothing", 0}, {"Q:\\", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(foldersize(c.path), c.size) << c.path;
}

// A file of 2 GiB or more is measured by its true size, never by the listing's 32-bit field
// (3 GiB there reads as -1,073,741,824).
TEST_F(WalkTest, LargeFilesAreMeasuredByTheirTrue64BitSize) {
    drives->makeTree("E:\\", {"big\\f.bin", "big\\sub\\small.txt=12345"});
    const std::int64_t threeGiB = 3LL * 1024 * 1024 * 1024; // sparse on the host
    fs::resize_file(drives->host("E:\\big\\f.bin"), static_cast<std::uintmax_t>(threeGiB));
    // The 5 bytes in the subfolder show that the sum goes on past the large file: 3,221,225,472 +
    // 5 = 3,221,225,477.
    EXPECT_EQ(foldersize("E:\\big"), threeGiB + 5);
    WalkReport report;
    EXPECT_EQ(foldersize("E:\\big", WalkControl{}, report), threeGiB + 5);
    EXPECT_TRUE(report.complete());
    EXPECT_EQ(filesizeof("E:\\big\\f.bin"), threeGiB);
    EXPECT_EQ(filesizeofFull("E:\\big\\f.bin"), threeGiB);
}

// The walks that report: a folder anywhere at or below the item that cannot be opened or read
// to the end is named, with the reason, and the walk ends there; what the plain walks leave out
// in silence. A folder that goes while the walk is at it is no failure.
TEST_F(WalkTest, ReportingWalksNameTheFirstFolderTheyCannotRead) {
    // unreadable is the folder the report must name; left empty, the walk must count as complete.
    // In the last case a fault does strike, but PathNotFound means the folder has vanished, so the
    // expected name is empty all the same.
    const struct {
        const char* name;
        platform::FsOp op;
        std::string failing; // empty: nothing fails
        std::string unreadable;
        platform::WinError error;
    } cases[] = {
        {"nothingFails", platform::FsOp::List, "", "", platform::WinError::Success},
        {"itemCannotOpen", platform::FsOp::OpenFolder, "E:\\t", "E:\\t",
         platform::WinError::AccessDenied},
        {"itemCannotList", platform::FsOp::List, "E:\\t", "E:\\t",
         platform::WinError::AccessDenied},
        {"deepCannotOpen", platform::FsOp::OpenFolder, "E:\\t\\a\\b", "E:\\t\\a\\b",
         platform::WinError::AccessDenied},
        {"deepCannotList", platform::FsOp::List, "E:\\t\\a\\b", "E:\\t\\a\\b",
         platform::WinError::AccessDenied},
        {"deepOpensButCannotBeRead", platform::FsOp::ListRead, "E:\\t\\a", "E:\\t\\a",
         platform::WinError::IoDevice},
        {"deepGoneMeanwhile", platform::FsOp::OpenFolder, "E:\\t\\a\\b", "",
         platform::WinError::PathNotFound},
    };
    // The folders a, a\b, a\b\c and d give the count of 4, and 3 + 2 bytes give the size of 5. The
    // walks only read, so one tree serves all cases.
    drives->makeTree("E:\\", {"t\\a\\b\\c\\", "t\\a\\b\\f.txt=123", "t\\d\\g.txt=45"});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.failing.empty())
            platform::setFaultHook({});
        else
            failOn(c.op, c.failing, c.error);
        // Each walk gets a report of its own, so a failure noted by one cannot hide its absence in
        // the other.
        WalkReport counted;
        WalkReport measured;
        const std::int32_t count = countfolders("E:\\t", WalkControl{}, counted);
        // Called with a closing backslash on purpose: the report must still name the folder as
        // "E:\t".
        const std::int64_t size = foldersize("E:\\t\\", WalkControl{}, measured);
        for (const WalkReport* report : {&counted, &measured}) {
            EXPECT_EQ(report->unreadable, c.unreadable);
            // An error is reported only together with a folder name, so the vanished folder leaves
            // Success here although the hook returned PathNotFound.
            EXPECT_EQ(report->error, c.unreadable.empty() ? platform::WinError::Success : c.error);
            EXPECT_FALSE(report->stopped);
            EXPECT_EQ(report->complete(), c.unreadable.empty());
        }
        // Totals are checked only when nothing fails, because a walk that ends early has a partial
        // result.
        if (c.failing.empty()) {
            EXPECT_EQ(count, 4);
            EXPECT_EQ(size, 5);
        }
    }
}

// The reporting walks follow no link below the item, as the plain ones do, and a link is no
// folder they failed to read: it counts and measures nothing.
TEST_F(WalkTest, ReportingWalksFollowNoLinkBelowTheItem) {
    drives->makeTree("E:\\",
                     {"t\\a\\", "outside\\x\\", "outside\\y\\", "outside\\big.txt=0123456789"});
    // One link leads to a real folder and the other to nothing. Following the first would add x, y
    // and 10 bytes; treating the second as an unreadable folder would make the report incomplete.
    fs::create_directory_symlink(drives->host("E:\\outside"), drives->host("E:\\t\\link"));
    fs::create_symlink(drives->host("E:\\gone"), drives->host("E:\\t\\dangling"));
    WalkReport counted;
    WalkReport measured;
    EXPECT_EQ(countfolders("E:\\t", WalkControl{}, counted), 1);
    EXPECT_EQ(foldersize("E:\\t", WalkControl{}, measured), 0);
    EXPECT_TRUE(counted.complete());
    EXPECT_TRUE(measured.complete());
}

// A walk asked to stop ends before its next entry and says so; asked before it began, it goes
// through no more than the folder itself.
TEST_F(WalkTest, ReportingWalksStopWhenAsked) {
    // Fifty folders with one subfolder each make 100 below t, far more than the walk may reach
    // before it is stopped.
    std::vector<std::string> tree;
    for (int i = 0; i < 50; ++i)
        tree.push_back("t\\" + std::to_string(i) + "\\x\\");
    drives->makeTree("E:\\", tree);
    std::atomic<bool> stop{false};
    WalkControl control;
    control.stop = &stop;
    std::int64_t entered = 0;
    // The tick runs inside the walk and gets the running number of entries, so setting the flag at
    // 10 stops the walk from within at a known point.
    control.tick = [&](std::int64_t n) {
        entered = n;
        if (n == 10)
            stop = true;
    };
    WalkReport report;
    const std::int32_t count = countfolders("E:\\t", control, report);
    EXPECT_TRUE(report.stopped);
    EXPECT_FALSE(report.complete());
    EXPECT_TRUE(report.unreadable.empty());
    // The flag is looked at before the next entry, so no eleventh tick may come.
    EXPECT_EQ(entered, 10);
    EXPECT_LT(count, 100);
    (void)foldersize("E:\\t", control, report);
    EXPECT_TRUE(report.stopped);
    // The flag was still set when the second walk began. Its ticks start again at 1, and the value
    // 1 in place of the earlier 10 shows that it ticked for t itself and went no further.
    EXPECT_EQ(entered, 1);
}

// A folder, a missing file, an unmapped drive and an empty path all give 0, the same as an empty
// file, so a caller cannot tell these apart by the size alone.
TEST_F(WalkTest, FileSizeOf) {
    drives->makeTree("E:\\", {"d\\f.txt=hello", "d\\empty", "d\\sub\\", "root.txt=ab"});
    const struct {
        std::string path;
        std::int64_t size;
    } cases[] = {{"E:\\d\\f.txt", 5},
                 {"E:\\d\\empty", 0},
                 {"E:\\d\\sub", 0},
                 {"E:\\d\\none", 0},
                 {"E:\\root.txt", 2},
                 {"Q:\\f.txt", 0},
                 {"", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(filesizeof(c.path), c.size) << c.path;
}

// The kinds are 'd' for a folder, 'f' for something else that exists and 'n' for nothing. A link
// to a folder answers 'd', so this answer alone does not tell a walk that it may enter. A path
// that goes on below a file is 'n'.
TEST_F(WalkTest, ItemKinds) {
    drives->makeTree("E:\\", {"dir\\", "dir\\f.txt"});
    fs::create_directory_symlink(drives->host("E:\\dir"), drives->host("E:\\dirlink"));
    fs::create_symlink(drives->host("E:\\gone"), drives->host("E:\\dangling"));
    const struct {
        std::string path;
        char kind;
    } cases[] = {{"E:\\dir", 'd'},
                 {"E:\\dir\\", 'd'},
                 {"E:\\dir\\f.txt", 'f'},
                 {"E:\\nothing", 'n'},
                 {"Q:\\dir", 'n'},
                 {"\\\\server\\share", 'n'},
                 {"E:\\", 'd'},
                 {"E:\\dirlink", 'd'},
                 {"E:\\dangling", 'f'}, // the link itself
                 {"E:\\dir\\f.txt\\x", 'n'}};
    // isfolder must agree with itemkind on each path, links included.
    for (const auto& c : cases) {
        EXPECT_EQ(itemkind(c.path), c.kind) << c.path;
        EXPECT_EQ(isfolder(c.path), c.kind == 'd') << c.path;
    }
}

TEST_F(WalkTest, WalksNeverEnterALink) {
    drives->makeTree("E:\\", {"t\\a\\", "outside\\x\\", "outside\\y\\", "outside\\keep.txt=data"});
    fs::create_directory_symlink(drives->host("E:\\outside"), drives->host("E:\\t\\link"));
    EXPECT_EQ(countfolders("E:\\t"), 1);
    // t can only go if the link inside it goes too, so the link must be deleted as an item, with
    // its target left whole.
    EXPECT_TRUE(removetree("E:\\t"));
    EXPECT_EQ(itemkind("E:\\t"), 'n');
    EXPECT_EQ(drives->listTree("E:\\outside"),
              (std::vector<std::string>{"keep.txt", "x\\", "y\\"}));
}

TEST_F(WalkTest, RemoveTreeOfALinkRemovesOnlyTheLink) {
    drives->makeTree("E:\\", {"outside\\x\\", "outside\\keep.txt=data"});
    fs::create_directory_symlink(drives->host("E:\\outside"), drives->host("E:\\link"));
    EXPECT_TRUE(removetree("E:\\link"));
    // Asks about the link itself; is_symlink does not follow it, so the surviving target cannot
    // blur the answer.
    EXPECT_FALSE(fs::is_symlink(drives->host("E:\\link")));
    EXPECT_EQ(drives->listTree("E:\\outside"), (std::vector<std::string>{"keep.txt", "x\\"}));
}

TEST_F(WalkTest, RemoveTreeRemovesEverything) {
    drives->makeTree("E:\\", {"t\\a\\b\\c\\f.txt=x", "t\\.hidden", "t\\d\\", "t\\g.txt", "keep\\"});
    // The path is given with a closing backslash, but the trace lines below must show it without
    // one.
    EXPECT_TRUE(removetree("E:\\t\\"));
    EXPECT_EQ(drives->listTree("E:\\"), (std::vector<std::string>{"keep\\"}));
    // The missing space between "empty" and the path belongs to the expected text; traceHas
    // compares whole lines.
    EXPECT_TRUE(traceHas("About to remove emptyE:\\t"));
    EXPECT_TRUE(traceHas("About to remove emptyE:\\t\\a\\b\\c"));
    EXPECT_EQ(beepCount, 0);
}

// One refused file holds back the folders above it: ro.txt keeps a, and a keeps t. The walk must
// not give up there, so a\b, c.txt and d are still deleted.
TEST_F(WalkTest, RemoveTreeKeepsAReadOnlyFileAndTheFoldersAboveIt) {
    drives->makeTree("E:\\", {"t\\a\\ro.txt=keep", "t\\a\\b\\x.txt", "t\\c.txt", "t\\d\\e.txt"});
    ASSERT_EQ(platform::setReadOnly("E:\\t\\a\\ro.txt", true), platform::WinError::Success);
    EXPECT_FALSE(removetree("E:\\t"));
    EXPECT_EQ(drives->listTree("E:\\t"), (std::vector<std::string>{"a\\", "a\\ro.txt"}));
    EXPECT_TRUE(traceHas("Error: E:\\t\\a\\ro.txt could not be deleted"));
    EXPECT_TRUE(traceHas("Error: empty E:\\t\\a not deleted with removedir"));
    // This line differs from the one before it: a folder below the top that stays behind is
    // reported twice, once for the failed removal and once as a subfolder that was not deleted.
    EXPECT_TRUE(traceHas("Error E:\\t\\a not deleted"));
    EXPECT_TRUE(traceHas("About to remove emptyE:\\t"));
    EXPECT_TRUE(traceHas("Error: empty E:\\t not deleted with removedir"));
    // Failures during a removal go to the trace log and the return value, never to a box here.
    EXPECT_TRUE(dialogs.shown().empty());
}

TEST_F(WalkTest, RemoveTreeGoesOnPastAFolderItCannotList) {
    drives->makeTree("E:\\", {"t\\a\\x.txt", "t\\a\\y\\", "t\\b\\z.txt", "t\\c.txt"});
    // What cannot be listed cannot be emptied, so a stays with its contents, and t stays because a
    // is still in it; b and c.txt must be gone.
    failOn(platform::FsOp::List, "E:\\t\\a");
    EXPECT_FALSE(removetree("E:\\t"));
    EXPECT_EQ(drives->listTree("E:\\t"), (std::vector<std::string>{"a\\", "a\\x.txt", "a\\y\\"}));
    EXPECT_TRUE(traceHas("Error E:\\t\\a not deleted"));
    EXPECT_TRUE(traceHas("Error: empty E:\\t not deleted with removedir"));
}

TEST_F(WalkTest, RemoveTreeTracesTheCurrentFolder) {
    drives->makeTree("E:\\", {"t\\", "work\\"});
    // Fixes the current folder outside the tree to be removed, so that the last trace line can be
    // predicted.
    ASSERT_EQ(platform::setCurrentFolder("E:\\work"), platform::WinError::Success);
    EXPECT_TRUE(removetree("E:\\t"));
    const auto lines = traceLines();
    // ASSERT, because the lines below index into the vector and would read past its end if the
    // trace were shorter.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "About to remove emptyE:\\t");
    EXPECT_EQ(lines[1], "Current dir is E:\\work");
}

// sub is empty, so its read-only mark alone prevents the removal, and with sub still there t
// cannot go either.
TEST_F(WalkTest, RemoveTreeOfAReadOnlyFolderAnswersFalse) {
    drives->makeTree("E:\\", {"t\\sub\\"});
    ASSERT_EQ(platform::setReadOnly("E:\\t\\sub", true), platform::WinError::Success);
    EXPECT_FALSE(removetree("E:\\t"));
    EXPECT_EQ(drives->listTree("E:\\t"), (std::vector<std::string>{"sub\\"}));
    EXPECT_TRUE(traceHas("Error: empty E:\\t\\sub not deleted with removedir"));
}

TEST_F(WalkTest, RemoveTreeOfAMissingFolderTracesAndAnswersFalse) {
    drives->makeTree("E:\\", {"file.txt=x"});
    // A file is refused just like a missing folder, with the same trace line and two beeps; its
    // contents are checked at the end.
    for (const std::string path : {"E:\\missing", "E:\\file.txt", "Q:\\x"}) {
        // Set back on each pass, so that the 2 below is the count for one call and not a running
        // sum.
        beepCount = 0;
        EXPECT_FALSE(removetree(path)) << path;
        EXPECT_EQ(beepCount, 2) << path;
    }
    EXPECT_EQ(traceLines(),
              std::vector<std::string>(3, "Fatal Error: trying to delete non existing dir. Exit!"));
    EXPECT_EQ(drives->readFile("E:\\file.txt"), "x");
}

// Removes one folder and only if it is empty: full stays with its file, and ro stays although it
// is empty, because it is read-only. Missing paths and unmapped drives answer false.
TEST_F(WalkTest, RemoveFolder) {
    drives->makeTree("E:\\", {"empty\\", "empty2\\", "full\\f.txt", "ro\\"});
    ASSERT_EQ(platform::setReadOnly("E:\\ro", true), platform::WinError::Success);
    const struct {
        std::string path;
        bool removed;
    } cases[] = {{"E:\\empty", true}, {"E:\\empty2\\", true}, {"E:\\full", false},
                 {"E:\\ro", false},   {"E:\\none", false},    {"Q:\\x", false}};
    for (const auto& c : cases)
        EXPECT_EQ(removefolder(c.path), c.removed) << c.path;
    EXPECT_EQ(drives->listTree("E:\\"),
              (std::vector<std::string>{"full\\", "full\\f.txt", "ro\\"}));
}

} // namespace
