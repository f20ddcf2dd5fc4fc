// Mounts inside and around an item's folders: the cleaning never enters nor removes another
// mount, the nesting checks see mounts below a folder, and the copy never mirrors into itself.
#include "data_safety_fixture.h"

using namespace runtest;
using run::RunOutcome;

namespace {

// An outside folder (X:\sentinel) bind-mounted at a folder of the destination.
struct MountCase {
    const char* name;
    std::vector<std::string> destTree; // below the destination folder
    std::string mountAt;               // relative to it, "\" between names
    std::vector<std::string> line;     // report lines expected (Dest + "\\" is put in front)
    int unreadable;
    int notRemoved;
};

class MountInDestination : public DataSafety, public ::testing::WithParamInterface<MountCase> {};

TEST_P(MountInDestination, IsNeitherEnteredNorRemoved) {
    const MountCase& c = GetParam();
    plantSentinels();
    drives.makeTree("X:\\", {"sentinel\\old\\o.txt=outside", "sentinel\\keep\\k.txt=outside"});
    drives.makeTree("S:\\", {"data\\keep\\"});
    drives.makeTree(Dest, c.destTree);
    BindMount bind(drives.host("X:\\sentinel"), drives.host(Dest + "\\" + c.mountAt));
    if (!bind.ok())
        GTEST_SKIP() << "SKIPPED: no private mount namespace (unshare) on this machine";
    const Snapshot outside = snapshot(drives.hostRoot('X'));
    host.boxes.answerYes();
    EXPECT_EQ(runProject({"S:\\data"}), RunOutcome::Completed);
    EXPECT_EQ(snapshot(drives.hostRoot('X')), outside) << "cleaned through the mount";
    for (const auto& l : c.line)
        EXPECT_TRUE(host.hasLine(l + Dest + "\\" + c.mountAt + " is a mount point"))
            << l << c.mountAt;
    EXPECT_EQ(engine.unreadableFolders(), c.unreadable);
    EXPECT_EQ(engine.notRemovedFolders(), c.notRemoved);
    EXPECT_TRUE(host.hasLine("Folders that could not be read: " + std::to_string(c.unreadable)));
}

INSTANTIATE_TEST_SUITE_P(
    Places, MountInDestination,
    ::testing::Values(
        // A folder the source has too: not entered, so nothing below it is removed.
        MountCase{"aKeptFolder", {"keep\\"}, "keep", {"Not cleaned: "}, 1, 0},
        // A superfluous folder: not emptied, not removed.
        MountCase{"aSuperfluousFolder", {"gone\\"}, "gone", {"Not cleaned: "}, 1, 0},
        // Deep inside a superfluous folder: the rest goes, the mount and the folders above stay.
        MountCase{"insideASuperfluousFolder",
                  {"old\\a\\inner\\", "old\\b.txt=b"},
                  "old\\a\\inner",
                  {"Not cleaned: "},
                  1,
                  1}),
    [](const auto& tp) { return std::string(tp.param.name); });

// Item 2's source, or the destination itself, mounted where no path shows it: the nesting check
// sees the mounts below each folder and refuses the run before anything is made.
struct NestCase {
    const char* name;
    std::vector<std::string> items;
    std::string from; // Windows path mounted ...
    std::string onto; // ... here
    std::string refusal;
};

class MountedNesting : public DataSafety, public ::testing::WithParamInterface<NestCase> {};

TEST_P(MountedNesting, IsRefused) {
    const NestCase& c = GetParam();
    plantSentinels();
    drives.makeTree("S:\\", {"data\\m\\", "data\\keep\\", "two\\mine.txt=item two's file"});
    drives.makeTree(Dest, {"keep\\", "two\\"});
    BindMount bind(drives.host(c.from), drives.host(c.onto));
    if (!bind.ok())
        GTEST_SKIP() << "SKIPPED: no private mount namespace (unshare) on this machine";
    const Snapshot whole = outsideLog();
    EXPECT_EQ(runProject(c.items), RunOutcome::Refused);
    EXPECT_TRUE(host.hasLine(c.refusal)) << (host.lines.empty() ? "" : host.lines.front());
    EXPECT_EQ(outsideLog(), whole) << "nothing made, nothing removed";
}

INSTANTIATE_TEST_SUITE_P(
    Places, MountedNesting,
    ::testing::Values(NestCase{"sourceOfItemTwoInsideDestinationOfItemOne",
                               {"S:\\data", "S:\\two"},
                               "S:\\two",
                               Dest + "\\two",
                               "FATAL ERROR: Source S:\\two lies inside the destination " + Dest +
                                   " of item S:\\data! Nothing done."},
                      NestCase{"destinationInsideItsOwnSource",
                               {"S:\\data"},
                               Dest,
                               "S:\\data\\m",
                               "FATAL ERROR: Destination " + Dest +
                                   " lies inside its source S:\\data! Nothing "
                                   "done."}),
    [](const auto& tp) { return std::string(tp.param.name); });

// The copy's own guard, for a run that got past the checks: the mount point's listing entry
// shows the folder it covers, the opened folder is the destination.
TEST_F(DataSafety, TheCopyNeverEntersItsDestinationMountedInTheSource) {
    plantSentinels();
    drives.makeTree("S:\\", {"data\\m\\", "data\\a\\"});
    drives.makeTree(Dest, {"a\\"});
    BindMount bind(drives.host(Dest), drives.host("S:\\data\\m"));
    if (!bind.ok())
        GTEST_SKIP() << "SKIPPED: no private mount namespace (unshare) on this machine";
    engine.copyltor("S:\\data", Dest);
    EXPECT_TRUE(host.hasLine("Not mirrored: S:\\data\\m (it is this item's destination folder)"));
    EXPECT_EQ(drives.listTree(Dest), (std::vector<std::string>{"a\\"}));
}

// The destination moved into the source while the copy runs, on one file system: no mount
// tells it, the inode the listing shows does, and the folder opened there is never entered.
TEST_F(DataSafety, TheCopyNeverEntersItsDestinationMovedIntoTheSource) {
    drives.makeTree("S:\\", {"data\\a\\"});
    drives.makeTree(Dest, {"a\\"});
    const std::string data = drives.host("S:\\data");
    bool moved = false;
    platform::setFaultHook([&](platform::FsOp op, const std::string& path) {
        if (op == platform::FsOp::List && path == data && !moved) {
            moved = true;
            fs::rename(drives.host(Dest), data + "/m");
        }
        return platform::WinError::Success;
    });
    engine.copyltor("S:\\data", Dest);
    platform::setFaultHook({});
    ASSERT_TRUE(moved);
    EXPECT_TRUE(host.hasLine("Not mirrored: S:\\data\\m (it is this item's destination folder)"));
    EXPECT_EQ(drives.listTree("S:\\data\\m"), (std::vector<std::string>{"a\\"}));
}

} // namespace
