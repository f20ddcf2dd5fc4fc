// The ways out of an item's destination: another item's folders, bind mounts, links on the way
// to the destination or in the source, and a bare drive read as the current folder.
#include "data_safety_fixture.h"
#include "platform/file_system.h"

#include <atomic>

using namespace runtest;
using run::RunOutcome;

namespace {

// The suite of this file, on the sentinel fixture.
class LinkSafety : public DataSafety {};

// ---- one item's folders against another's ---------------------------------------------------

struct CrossCase {
    const char* name;
    std::vector<std::string> items;
    std::string destdrive;
    std::string refusal;
};

class CrossItemNesting : public DataSafety, public ::testing::WithParamInterface<CrossCase> {};

TEST_P(CrossItemNesting, IsRefusedBeforeAnythingIsMade) {
    const CrossCase& c = GetParam();
    drives.addDrive('T');
    plantSentinels();
    drives.makeTree("S:\\", {"x\\a\\"});
    drives.makeTree("T:\\", {"VEKcopy_drive_S\\x\\userdata\\precious.txt=user data",
                             "VEKcopy_drive_S\\x\\userdata\\deeper\\more.txt=more"});
    const Snapshot whole = outsideLog();
    EXPECT_EQ(runProject(c.items, c.destdrive), RunOutcome::Refused);
    EXPECT_TRUE(host.hasLine(c.refusal)) << (host.lines.empty() ? "" : host.lines.front());
    EXPECT_TRUE(host.boxes.wasShown(c.refusal));
    EXPECT_EQ(outsideLog(), whole) << "nothing made, nothing removed";
}

INSTANTIATE_TEST_SUITE_P(
    Pairs, CrossItemNesting,
    ::testing::Values(
        CrossCase{"sourceInsideAnotherItemsDestination",
                  {"S:\\x", "T:\\VEKcopy_drive_S\\x\\userdata"},
                  "T:",
                  "FATAL ERROR: Source T:\\VEKcopy_drive_S\\x\\userdata lies inside the "
                  "destination T:\\VEKcopy_drive_S\\x of item S:\\x! Nothing done."},
        CrossCase{"destinationInsideAnotherItemsSource",
                  {"S:\\x", "T:\\VEKcopy_drive_S"},
                  "T:",
                  "FATAL ERROR: Destination T:\\VEKcopy_drive_S\\x of item S:\\x lies inside the "
                  "source T:\\VEKcopy_drive_S! Nothing done."}),
    [](const auto& tp) { return std::string(tp.param.name); });

// ---- a destination that reaches into its source through a bind mount ------------------------

TEST_F(LinkSafety, DestinationInsideItsSourceThroughABindMount) {
    drives.makeTree("S:\\", {"data\\a\\b\\", "data\\keep.txt=source file"});
    const std::string tRoot = drives.addDrive('T');
    BindMount bind(drives.host("S:\\data"), tRoot);
    if (!bind.ok())
        GTEST_SKIP() << "no bind mounts on this machine";
    const Snapshot source = snapshot(drives.host("S:\\data"));
    EXPECT_EQ(runProject({"S:\\data"}, "T:"), RunOutcome::Refused);
    EXPECT_TRUE(host.hasLine(
        "FATAL ERROR: Destination T:\\VEKcopy_drive_S\\data lies inside its source S:\\data! "
        "Nothing done."));
    EXPECT_EQ(snapshot(drives.host("S:\\data")), source);
}

// A bind mount of a folder below the source: no path above the destination shows the source,
// so the run starts; the copy then meets the destination inside the source and stops there.
TEST_F(LinkSafety, ACopyThatReachesItsOwnDestinationStopsThere) {
    drives.makeTree("S:\\", {"data\\inner\\", "data\\a\\"});
    const std::string tRoot = drives.addDrive('T');
    BindMount bind(drives.host("S:\\data\\inner"), tRoot);
    if (!bind.ok())
        GTEST_SKIP() << "no bind mounts on this machine";
    EXPECT_EQ(runProject({"S:\\data"}, "T:"), RunOutcome::Completed);
    EXPECT_TRUE(host.hasLine("Not mirrored: S:\\data\\inner\\VEKcopy_drive_S\\data (it is this "
                             "item's destination folder)"));
    EXPECT_EQ(drives.listTree("T:\\VEKcopy_drive_S\\data"),
              (std::vector<std::string>{"a\\", "inner\\", "inner\\VEKcopy_drive_S\\"}));
}

// ---- a destination folder swapped for a link while the cleaning works on it ----------------

// The swap happens when the fault hook sees the nth operation op on the destination's child
// at, which it then lets pass: the operation itself meets the link.
struct SwapCase {
    const char* name;
    platform::FsOp op;
    std::string at;      // relative to the item's destination folder, "/" between names
    int nth;             // the how-manieth such operation
    std::string swapped; // the destination folder that becomes a link to the sentinel folder
    bool superfluous;    // the source lacks it: the cleaning removes it (the link only)
};

class SwapForALink : public DataSafety, public ::testing::WithParamInterface<SwapCase> {};

TEST_P(SwapForALink, ChangesNothingOutsideTheDestination) {
    const SwapCase& c = GetParam();
    plantSentinels();
    drives.makeTree("S:\\", {"data\\kept\\"});
    drives.makeTree(
        Dest, {"kept\\deep\\mine.txt=the user's", "old\\inner\\deep\\o.txt=old", "old\\other\\"});
    const std::string destHost = drives.host(Dest);
    const std::string sentinelHost = drives.host("X:\\sentinel");
    const Snapshot outside = snapshot(drives.hostRoot('X'));
    int seen = 0;
    bool swapped = false;
    // The moments are the cleaning's own: counted once it has begun (not in the looks that
    // come before it, the guard's count and the progress's).
    setReport(run::Volume::Extended);
    std::atomic<bool> cleaning = false;
    host.onInput = [&] { cleaning = host.hasLine("Start removing old folders in destination..."); };
    platform::setFaultHook([&](platform::FsOp op, const std::string& path) {
        if (!swapped && cleaning && op == c.op && path == destHost + "/" + c.at &&
            ++seen == c.nth) {
            swapped = true;
            const std::string folder = destHost + "/" + c.swapped;
            fs::remove_all(folder);
            fs::create_symlink(sentinelHost, folder);
        }
        return platform::WinError::Success;
    });
    const auto outcome = runProject({"S:\\data"});
    platform::setFaultHook({});
    ASSERT_TRUE(swapped);
    EXPECT_EQ(outcome, RunOutcome::Completed);
    EXPECT_EQ(snapshot(drives.hostRoot('X')), outside) << "changed through the link";
    const fs::path link = destHost + "/" + c.swapped;
    if (c.superfluous) {
        EXPECT_FALSE(fs::exists(fs::symlink_status(link))) << "the link itself goes";
        EXPECT_FALSE(fs::exists(destHost + "/old"));
    } else {
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_TRUE(host.hasLine("ERROR: Nothing changed in directory " + Dest +
                                 "\\kept as it is a link!"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Moments, SwapForALink,
    ::testing::Values(
        // Checked as superfluous, swapped before its read-only look.
        SwapCase{"beforeTheReadOnlyLook", platform::FsOp::Attributes, "old", 1, "old", true},
        // Swapped as its folders are counted.
        SwapCase{"whileItsFoldersAreCounted", platform::FsOp::OpenFolder, "old", 1, "old", true},
        // A folder inside it swapped between the count and the removal.
        SwapCase{"insideItDuringTheRemoval", platform::FsOp::OpenFolder, "old/inner", 2,
                 "old/inner", true},
        // A folder the source has too, swapped before the cleaning goes into it.
        SwapCase{"aKeptFolderBeforeItIsEntered", platform::FsOp::Attributes, "kept", 1, "kept",
                 false}),
    [](const auto& tp) { return std::string(tp.param.name); });

// ---- a source folder that is a link whose target cannot be told -----------------------------

TEST_F(LinkSafety, SourceLinkWhoseTargetCannotBeResolvedKeepsItsMirror) {
    plantSentinels();
    drives.makeTree("S:\\", {"data\\kept\\"});
    fs::create_symlink("loop", drives.host("S:\\data") + "/loop");   // a link to itself
    fs::create_symlink("ring2", drives.host("S:\\data") + "/ring1"); // a loop of two
    fs::create_symlink("ring1", drives.host("S:\\data") + "/ring2");
    drives.makeTree(Dest, {"kept\\", "loop\\notes.txt=kept by the user", "ring1\\r.txt=also mine"});
    takeBefore();
    EXPECT_EQ(runProject({"S:\\data"}), RunOutcome::Completed);
    expectSafe();
    EXPECT_EQ(drives.readFile(Dest + "\\loop\\notes.txt"), "kept by the user");
    EXPECT_EQ(drives.readFile(Dest + "\\ring1\\r.txt"), "also mine");
    EXPECT_TRUE(host.hasLine("ERROR: S:\\data\\loop cannot be read (The name of the file cannot be "
                             "resolved by the system.) " +
                             Dest + "\\loop kept."));
    EXPECT_TRUE(host.hasLine("Folders that could not be read: 2"));
    EXPECT_EQ(engine.unreadableFolders(), 2);
}

TEST(LinkAttributes, ATargetThatCannotBeResolvedIsNoFile) {
    testsupport::TempDrives drives;
    const std::string root = drives.addDrive('D');
    fs::create_symlink("self", root + "/self");
    fs::create_symlink(root + "/missing", root + "/dangling");
    const auto loop = platform::getFileAttributes("D:\\self");
    EXPECT_FALSE(loop.exists());
    EXPECT_TRUE(loop.link);
    EXPECT_EQ(loop.error, platform::WinError::CantResolveFilename);
    const auto dangling = platform::getFileAttributes("D:\\dangling");
    EXPECT_TRUE(dangling.exists()) << "a dangling link stays a deletable file entry";
    EXPECT_FALSE(dangling.isDirectory());
}

// ---- a link on the way to an item's destination ---------------------------------------------

struct LinkCase {
    const char* name;
    std::string linkAt; // Windows path made a link to X:\sentinel
    std::string refusal;
};

class LinkOnTheWay : public DataSafety, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(LinkOnTheWay, RefusesTheItemAndTouchesNothingBehindIt) {
    const LinkCase& c = GetParam();
    plantSentinels();
    drives.makeTree("X:\\", {"sentinel\\other\\o.txt=behind the link"});
    const std::string linkHost = drives.host(c.linkAt);
    fs::create_directories(fs::path(linkHost).parent_path());
    fs::create_directory_symlink(drives.hostRoot('X') + "/sentinel", linkHost);
    const Snapshot whole = outsideLog();
    EXPECT_EQ(runProject({"S:\\data"}), RunOutcome::Refused);
    EXPECT_TRUE(host.hasLine(c.refusal)) << (host.lines.empty() ? "" : host.lines.front());
    EXPECT_EQ(outsideLog(), whole) << "nothing made, nothing removed";
    EXPECT_EQ(drives.readFile("X:\\sentinel\\other\\o.txt"), "behind the link");
}

INSTANTIATE_TEST_SUITE_P(
    Places, LinkOnTheWay,
    ::testing::Values(LinkCase{"theDestinationFolderItself", "e:\\VEKcopy_drive_S\\data",
                               "FATAL ERROR: e:\\VEKcopy_drive_S\\data on the way to destination "
                               "e:\\VEKcopy_drive_S\\data is a link! Nothing done."},
                      LinkCase{"aFolderAboveIt", "e:\\VEKcopy_drive_S",
                               "FATAL ERROR: e:\\VEKcopy_drive_S on the way to destination "
                               "e:\\VEKcopy_drive_S\\data is a link! Nothing done."}),
    [](const auto& tp) { return std::string(tp.param.name); });

// ---- a drive-root item while the current folder lies on that drive --------------------------

class DriveRootItem : public DataSafety, public ::testing::WithParamInterface<std::string> {};

TEST_P(DriveRootItem, MirrorsTheRootNotTheCurrentFolder) {
    drives.makeTree("S:\\", {"src\\sub\\subchild\\", "other\\"});
    ASSERT_TRUE(platform::succeeded(platform::setCurrentFolder("S:\\src\\sub")));
    const std::vector<std::string> mirror{"other\\", "src\\", "src\\sub\\", "src\\sub\\subchild\\"};
    EXPECT_EQ(runProject({GetParam()}), RunOutcome::Completed);
    EXPECT_EQ(drives.listTree("e:\\VEKcopy_drive_S"), mirror);
    host.lines.clear();
    EXPECT_EQ(runProject({GetParam()}), RunOutcome::Completed);
    EXPECT_EQ(drives.listTree("e:\\VEKcopy_drive_S"), mirror) << "the next run removes nothing";
    EXPECT_EQ(runwide.foldersremoved, 0);
}

INSTANTIATE_TEST_SUITE_P(Forms, DriveRootItem, ::testing::Values("S:\\", "S:"), [](const auto& tp) {
    return tp.param.size() == 3 ? "withBackslash" : "bare";
});

} // namespace
