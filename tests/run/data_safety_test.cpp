// Sentinel files planted around a run, compared before and after: nothing outside the item's
// destination folder changes, no file in a kept destination folder changes, no source changes.
#include "data_safety_fixture.h"
#include "platform/file_system.h"

using namespace runtest;
using run::RunOutcome;

namespace {

// The cleaning empties a superfluous folder as far as it can: a.txt and sub go, the read-only
// ro.txt stays, and old stays with it because it is not empty. The source has kept too, so the
// user's file there survives.
TEST_F(DataSafety, SuperfluousFolderWithFilesAndAReadOnlyFile) {
    plantSentinels();
    drives.makeTree("S:\\", {"data\\kept\\"});
    drives.makeTree(Dest, {"kept\\user.txt=mine", "old\\a.txt=1", "old\\sub\\b.txt=2",
                           "old\\ro.txt=read only"});
    ASSERT_TRUE(platform::succeeded(platform::setReadOnly(Dest + "\\old\\ro.txt", true)));
    takeBefore();
    host.boxes.answerYes();
    EXPECT_EQ(runProject({"S:\\data"}), RunOutcome::Completed);
    expectSafe({"old"});
    EXPECT_EQ(drives.listTree(Dest),
              (std::vector<std::string>{"kept\\", "kept\\user.txt", "old\\", "old\\ro.txt"}));
}

// Both links in the destination lead to X:\sentinel. The source has a real folder named link, so
// the copy has link\new to make there; it has no stale, so the cleaning meets that one as
// superfluous.
TEST_F(DataSafety, LinkInTheDestinationPointingOutside) {
    plantSentinels();
    drives.makeTree("S:\\", {"data\\link\\new\\", "data\\real\\"});
    drives.makeTree(Dest, {"real\\"});
    fs::create_directory_symlink(drives.hostRoot('X') + "/sentinel", drives.host(Dest) + "/link");
    fs::create_directory_symlink(drives.hostRoot('X') + "/sentinel", drives.host(Dest) + "/stale");
    takeBefore();
    EXPECT_EQ(runProject({"S:\\data"}), RunOutcome::Completed);
    expectSafe();
    EXPECT_FALSE(fs::exists(drives.hostRoot('X') + "/sentinel/new"));
    // is_symlink looks at the link itself, not at its target, so this fails when the link was
    // removed as well as when a real folder took its place.
    EXPECT_TRUE(fs::is_symlink(drives.host(Dest) + "/stale"));
    EXPECT_TRUE(
        host.hasLine("ERROR: Nothing changed in directory " + Dest + "\\link as it is a link!"));
}

TEST_F(DataSafety, LinkLoopInTheSource) {
    plantSentinels();
    drives.makeTree("S:\\", {"data\\a\\b\\"});
    // A relative target counts from the folder that holds the link: from data\a, ".." is data. The
    // link up reaches the same folder by its full path, so following either would lead round in a
    // circle.
    fs::create_directory_symlink("..", drives.host("S:\\data\\a") + "/loop");
    fs::create_directory_symlink(drives.host("S:\\data"), drives.host("S:\\data\\a\\b") + "/up");
    takeBefore();
    EXPECT_EQ(runProject({"S:\\data"}), RunOutcome::Completed);
    expectSafe();
    EXPECT_EQ(drives.listTree(Dest), (std::vector<std::string>{"a\\", "a\\b\\"}));
}

class FullDiskLog : public DataSafety, public ::testing::WithParamInterface<bool> {};

TEST_P(FullDiskLog, AnsweredYesGoesOnWithoutLogNoHalts) {
    plantSentinels();
    drives.makeTree("L:\\", {"full\\"});
    // Opening /dev/full works, but writing to it fails with "no space left". With the log's name
    // linked to it, the run meets a full disk without one being filled.
    fs::create_symlink("/dev/full", drives.hostRoot('L') + "/full/Veklogtmp.txt");
    TSettings.loglocation = "L:\\full";
    drives.makeTree("S:\\", {"data\\a\\"});
    drives.makeTree(Dest, {"kept.txt=k"});
    takeBefore();
    const bool yes = GetParam();
    if (yes)
        host.boxes.answerYes();
    const auto outcome = runProject({"S:\\data"});
    EXPECT_TRUE(host.boxes.wasShown("Unable to write to log-file L:\\full\\Veklogtmp.txt. Probably "
                                    "disk full. Continue without log?"));
    if (yes) {
        EXPECT_EQ(outcome, RunOutcome::Completed);
        EXPECT_TRUE(host.hasLine("Unable to write to log-file. Continue without log."));
        EXPECT_TRUE(engine.logGivenUp());
    } else {
        EXPECT_EQ(outcome, RunOutcome::EndedEarly);
        EXPECT_TRUE(host.hasLine("Unable to write to log-file. User decides to halt"));
    }
    expectSafe();
}

INSTANTIATE_TEST_SUITE_P(Answers, FullDiskLog, ::testing::Bool());

class ReadOnlyDestination : public DataSafety, public ::testing::WithParamInterface<bool> {};

// The read-only folder ro gives both halves of a run something to do: extra is superfluous for the
// cleaning, new is missing for the copy. Neither may happen, whether the user goes on or stops.
TEST_P(ReadOnlyDestination, IsLeftAloneWhateverTheAnswer) {
    plantSentinels();
    drives.makeTree("S:\\", {"data\\ro\\new\\", "data\\ro\\gone\\", "data\\zz\\"});
    drives.makeTree(Dest, {"ro\\file.txt=kept", "ro\\extra\\"});
    ASSERT_TRUE(platform::succeeded(platform::setReadOnly(Dest + "\\ro", true)));
    takeBefore();
    const bool yes = GetParam();
    if (yes)
        host.boxes.answerYes(2); // the cleaning asks, then the copy asks about the same folder
    const auto outcome = runProject({"S:\\data"});
    expectSafe();
    EXPECT_TRUE(
        host.hasLine("ERROR: Nothing deleted in directory " + Dest + "\\ro as it is READONLY!"));
    EXPECT_TRUE(platform::folderExists(Dest + "\\ro\\extra"));
    EXPECT_FALSE(platform::folderExists(Dest + "\\ro\\new"));
    if (yes) {
        EXPECT_EQ(outcome, RunOutcome::Completed);
        EXPECT_TRUE(host.hasLine("ERROR: Nothing changed in directory " + Dest +
                                 "\\ro as it is READONLY!"));
        // zz lies beside ro; that it was made shows that a yes passes over ro only and the copy
        // does the rest.
        EXPECT_TRUE(platform::folderExists(Dest + "\\zz"));
    } else {
        EXPECT_EQ(outcome, RunOutcome::EndedEarly);
        EXPECT_TRUE(host.hasLine("User stop"));
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, ReadOnlyDestination, ::testing::Bool());

// The source folder disappears (unmounted, removed) while its mirror is being cleaned: what
// then looks "not there" must not be taken for superfluous.
TEST_F(DataSafety, SourceFolderRemovedInTheMiddleOfTheCleaning) {
    plantSentinels();
    drives.makeTree("S:\\", {"data\\a\\", "data\\b\\", "data\\c\\", "data\\d\\"});
    drives.makeTree(Dest, {"a\\x.txt=1", "b\\y.txt=2", "c\\", "d\\"});
    takeBefore();
    const std::string sourceHost = drives.host("S:\\data");
    // Counted from the cleaning's start: the guard's count and the progress's look before it.
    setReport(run::Volume::Extended);
    // Stays 0 until the cleaning's line is there, because && skips the increment before that. The
    // second call after it renames the source away, and as the number only grows, this happens
    // once.
    int entries = 0;
    host.onInput = [&] {
        if (host.hasLine("Start removing old folders in destination...") && ++entries == 2)
            fs::rename(sourceHost, sourceHost + ".moved");
    };
    const auto outcome = runProject({"S:\\data"});
    // Back in place before expectSafe, which compares the source too. Had the hook never renamed
    // it, this call would throw and the test would fail.
    fs::rename(sourceHost + ".moved", sourceHost);
    EXPECT_EQ(outcome, RunOutcome::EndedEarly);
    EXPECT_EQ(runwide.foldersremoved, 0);
    EXPECT_TRUE(host.hasLine("FATAL ERROR: Item S:\\data does not exist!"));
    expectSafe();
    // The six entries planted: a, a\x.txt, b, b\y.txt, c and d.
    EXPECT_EQ(drives.listTree(Dest).size(), 6u);
}

// The source stays on the disk; only the platform layer's answers change. Making the first folder
// in the destination still succeeds, and from then on each hooked operation on a path starting
// with the source's folder fails. The run must end there instead of taking the source for empty.
TEST_F(DataSafety, SourceFolderThatVanishesForTheFileSystemInTheMiddleOfTheCopy) {
    plantSentinels();
    drives.makeTree("S:\\", {"data\\a\\a1\\", "data\\b\\b1\\"});
    takeBefore();
    const std::string sourceHost = drives.host("S:\\data");
    const std::string firstMade = drives.host(Dest) + "/a";
    bool vanished = false;
    platform::setFaultHook([&](platform::FsOp op, const std::string& path) {
        if (op == platform::FsOp::CreateFolder && path == firstMade)
            vanished = true;
        return vanished && path.rfind(sourceHost, 0) == 0 ? platform::WinError::PathNotFound
                                                          : platform::WinError::Success;
    });
    const auto outcome = runProject({"S:\\data"});
    // Cleared before the checks, so that they meet no faults, and before the locals the hook
    // refers to go out of scope.
    platform::setFaultHook({});
    EXPECT_EQ(outcome, RunOutcome::EndedEarly);
    EXPECT_TRUE(host.hasLineStartingWith("FATAL ERROR: Item S:\\data\\"));
    expectSafe();
}

// Escape comes at the fifth onInput call after the cleaning's start, with twelve superfluous
// folders to go through, so the stop falls after the first removal and before the last. The queued
// yes confirms the stop.
TEST_F(DataSafety, EscapeInTheMiddleOfACleaning) {
    plantSentinels();
    drives.makeTree("S:\\", {"data\\kept\\"});
    std::vector<std::string> tree{"kept\\mine.txt=k"};
    for (int i = 0; i < 12; ++i)
        tree.push_back("old" + std::to_string(i) + "\\f.txt=" + std::to_string(i));
    drives.makeTree(Dest, tree);
    takeBefore();
    setReport(run::Volume::Extended);
    int calls = 0;
    host.onInput = [&] {
        if (host.hasLine("Start removing old folders in destination...") && ++calls == 5)
            host.escape = true;
    };
    host.boxes.answerYes();
    const auto outcome = runProject({"S:\\data"});
    EXPECT_EQ(outcome, RunOutcome::Stopped);
    EXPECT_TRUE(
        host.hasLine("Emergency stop executed by user... project not completely finished!!"));
    EXPECT_GT(runwide.foldersremoved, 0);
    EXPECT_LT(runwide.foldersremoved, 12);
    EXPECT_EQ(drives.readFile(Dest + "\\kept\\mine.txt"), "k");
    EXPECT_TRUE(host.hasLineStartingWith("Elapsed time: "));
    // Which of the twelve folders went before the stop is left open, so all of them are named to
    // expectSafe.
    std::vector<std::string> superfluous;
    for (int i = 0; i < 12; ++i)
        superfluous.push_back("old" + std::to_string(i));
    expectSafe(superfluous);
}

// A look at the source that says "not there" for a folder the source has (a glitch, a folder
// renamed away for a moment) keeps its mirror: every such look fails in turn, one per run.
TEST_F(DataSafety, ASpuriousNotThereNeverRemovesAKeptMirror) {
    plantSentinels();
    drives.makeTree("S:\\", {"data\\keep1\\k1a\\", "data\\keep2\\"});
    const std::string sourceHost = drives.host("S:\\data");
    // Numbers the attribute reads on the source's paths within one run. It is raised before the
    // comparison, so it is at least 1 there and a failAt of 0 matches none.
    int looks = 0;
    int failAt = 0; // 0: count the looks only
    platform::setFaultHook([&](platform::FsOp op, const std::string& path) {
        if (op != platform::FsOp::Attributes || path.rfind(sourceHost, 0) != 0)
            return platform::WinError::Success;
        return ++looks == failAt ? platform::WinError::FileNotFound : platform::WinError::Success;
    });
    auto plant = [&] {
        drives.makeTree(Dest, {"keep1\\user.txt=the user's", "keep1\\k1a\\user2.txt=also",
                               "keep2\\", "old\\o.txt=superfluous"});
    };
    plant();
    // This run has no faults and only counts the looks. Were there 5, the loop would do five runs,
    // with look 1 failing in the first and look 5 in the last.
    EXPECT_EQ(runProject({"S:\\data"}), RunOutcome::Completed);
    const int allLooks = looks;
    ASSERT_GT(allLooks, 2);
    // The hook holds failAt and looks by reference, so the loop steers it directly. Each round
    // starts the count at 0 and plants the trees anew, since the run before may have removed old.
    // The outcome is not checked, only what is left on the disk.
    for (failAt = 1; failAt <= allLooks; ++failAt) {
        looks = 0;
        plant();
        takeBefore();
        (void)runProject({"S:\\data"});
        SCOPED_TRACE("look " + std::to_string(failAt) + " of " + std::to_string(allLooks));
        EXPECT_EQ(drives.readFile(Dest + "\\keep1\\user.txt"), "the user's");
        EXPECT_EQ(drives.readFile(Dest + "\\keep1\\k1a\\user2.txt"), "also");
        EXPECT_TRUE(fs::is_directory(drives.host(Dest + "\\keep2")));
        expectSafe({"old"});
    }
    platform::setFaultHook({});
}

// A superfluous folder that cannot be removed keeps its detail line, and the summary and the
// count tell it (vekrun exits 3).
TEST_F(DataSafety, AFailedRemovalIsCountedAndSummed) {
    plantSentinels();
    drives.makeTree("S:\\", {"data\\kept\\"});
    drives.makeTree(Dest, {"kept\\", "empty\\"});
    const std::string emptyHost = drives.host(Dest + "\\empty");
    // Only the removal of empty fails, as if access were denied; the folder itself could be
    // removed. The run still completes, and the count and the summary tell what stayed.
    platform::setFaultHook([&](platform::FsOp op, const std::string& path) {
        return op == platform::FsOp::RemoveFolder && path == emptyHost
                   ? platform::WinError::AccessDenied
                   : platform::WinError::Success;
    });
    setReport(run::Volume::Extended);
    EXPECT_EQ(runProject({"S:\\data"}), RunOutcome::Completed);
    platform::setFaultHook({});
    EXPECT_TRUE(host.hasLine("Folder: " + Dest +
                             "\\empty could not be removed! Please remove it manually if you "
                             "should want it completely removed."));
    EXPECT_EQ(engine.notRemovedFolders(), 1);
    EXPECT_TRUE(host.hasLine("Superfluous folders that could not be removed: 1"));
}

} // namespace
