// The cleaning with the trash: a superfluous folder that holds a file goes to the desktop trash
// (restorable from there), one without goes for good, and one the trash cannot take is asked
// about. The guard before an item's cleaning: its three triggers and both answers.
#include "platform/file_system.h"
#include "platform/trash_checks.h"
#include "trash_fixture.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <sched.h>
#include <sys/mount.h>
#include <tuple>
#include <unistd.h>

using namespace runtest;
using run::RunOutcome;

namespace {

struct TrashCase {
    const char* name;
    std::vector<std::string> destTree;  // below the destination; the source has "kept" only
    bool failRename;                    // the trash's rename of "old" fails
    std::vector<bool> answers;          // the questions' answers, in order
    bool trashForTheRun;                // RunOptions::trash
    std::vector<std::string> trashed;   // what is in the trash afterwards
    std::vector<std::string> questions; // asked, each with Dest + "\\" in front
    std::vector<std::string> lines;     // reported, each with Dest + "\\" in front
    std::vector<std::string> left;      // the destination's tree afterwards
    int removed;
    int notRemoved;
};

class TrashCases : public CleaningTrash, public ::testing::WithParamInterface<TrashCase> {};

TEST_P(TrashCases, TrashForGoodOrKeptAsAnswered) {
    const TrashCase& c = GetParam();
    plantSentinels();
    drives.makeTree("S:\\", {"data\\kept\\"});
    drives.makeTree(Dest, c.destTree);
    takeBefore();
    const std::string oldHost = drives.host(Dest + "\\old");
    if (c.failRename)
        platform::setFaultHook([&](platform::FsOp op, const std::string& path) {
            return op == platform::FsOp::Rename && path == oldHost
                       ? platform::WinError::AccessDenied
                       : platform::WinError::Success;
        });
    for (const bool yes : c.answers)
        yes ? host.boxes.answerYes() : host.boxes.answerNo();
    engine.setOptions({run::Volume::Normal, true, false, c.trashForTheRun});
    EXPECT_EQ(runProject({"S:\\data"}), RunOutcome::Completed);
    platform::setFaultHook({});

    EXPECT_EQ(trashed(), c.trashed);
    std::vector<std::string> asked;
    for (const auto& q : c.questions)
        asked.push_back(Dest + "\\" + q);
    EXPECT_EQ(host.boxes.texts(), asked);
    for (const auto& l : c.lines)
        EXPECT_TRUE(host.hasLine(Dest + "\\" + l)) << l;
    EXPECT_EQ(drives.listTree(Dest), c.left);
    EXPECT_EQ(runwide.foldersremoved, c.removed);
    EXPECT_EQ(engine.notRemovedFolders(), c.notRemoved);
    // The user's file in the kept folder is where it was; nothing outside changed.
    EXPECT_EQ(drives.readFile(Dest + "\\kept\\user.txt"), "mine");
    expectSafe(c.left.size() > 2 ? std::vector<std::string>{} : std::vector<std::string>{"old"});
}

const std::vector<std::string> OldWithFiles{"kept\\user.txt=mine", "old\\a.txt=1",
                                            "old\\sub\\b.txt=22", "old\\empty\\"};
const std::vector<std::string> KeptOnly{"kept\\", "kept\\user.txt"};
const std::string FailQuestion = "old cannot be moved to the trash (Access is denied). Remove it "
                                 "for good?";

INSTANTIATE_TEST_SUITE_P(
    Cases, TrashCases,
    ::testing::Values(TrashCase{"withFilesToTheTrash",
                                OldWithFiles,
                                false,
                                {},
                                true,
                                {"old"},
                                {},
                                {"old moved to the trash"},
                                KeptOnly,
                                3,
                                0},
                      TrashCase{"withoutFilesForGood",
                                {"kept\\user.txt=mine", "old\\inner\\deeper\\"},
                                false,
                                {},
                                true,
                                {},
                                {},
                                {"old removed"},
                                KeptOnly,
                                3,
                                0},
                      TrashCase{"trashRefusedYesRemovesForGood",
                                OldWithFiles,
                                true,
                                {true},
                                true,
                                {},
                                {FailQuestion},
                                {"old removed"},
                                KeptOnly,
                                3,
                                0},
                      TrashCase{"trashRefusedNoKeepsIt",
                                OldWithFiles,
                                true,
                                {false},
                                true,
                                {},
                                {FailQuestion},
                                {"old kept: it could not be moved to the trash."},
                                {"kept\\", "kept\\user.txt", "old\\", "old\\a.txt", "old\\empty\\",
                                 "old\\sub\\", "old\\sub\\b.txt"},
                                0,
                                1},
                      TrashCase{"trashOffForTheRun",
                                OldWithFiles,
                                false,
                                {},
                                false,
                                {},
                                {},
                                {"old removed"},
                                KeptOnly,
                                3,
                                0}),
    [](const auto& tp) { return std::string(tp.param.name); });

// What went to the trash has an info file with its path and the date, and moving it back there
// gives the folder as it was.
TEST_F(CleaningTrash, WhatWentToTheTrashIsRestoredByMovingItBack) {
    drives.makeTree("S:\\", {"data\\kept\\"});
    drives.makeTree(Dest, OldWithFiles);
    const auto treeBefore = drives.listTree(Dest);
    ASSERT_EQ(runProject({"S:\\data"}), RunOutcome::Completed);
    const auto info = trashchecks::readTrashInfo(trash() + "/info/old.trashinfo");
    ASSERT_TRUE(info.valid) << info.path;
    const std::string original = trashchecks::percentDecoded(info.path);
    EXPECT_EQ(original, drives.host(Dest + "\\old"));
    fs::rename(trash() + "/files/old", original);
    EXPECT_EQ(drives.listTree(Dest), treeBefore);
    EXPECT_EQ(drives.readFile(Dest + "\\old\\sub\\b.txt"), "22");
}

// A preview says which folders would go to the trash; nothing moves.
TEST_F(CleaningTrash, APreviewTellsTheTrashFromTheRemoval) {
    drives.makeTree("S:\\", {"data\\kept\\"});
    drives.makeTree(Dest, {"old\\a.txt=1", "bare\\inner\\"});
    engine.setOptions({run::Volume::Normal, true, true});
    EXPECT_EQ(runProject({"S:\\data"}), RunOutcome::Completed);
    EXPECT_TRUE(host.hasLine(Dest + "\\old would be moved to the trash, with 0 folders and 1 file "
                                    "of 1 byte in it"));
    EXPECT_TRUE(
        host.hasLine(Dest + "\\bare would be removed, with 1 folder and 0 files of 0 bytes in it"));
    EXPECT_TRUE(trashed().empty());
    EXPECT_EQ(drives.listTree(Dest).size(), 4u);
}

// A destination on a volume of its own (a tmpfs in a private mount namespace): what the cleaning
// removes goes to that volume's trash, never across to the home one.
TEST_F(CleaningTrash, AnotherVolumeUsesItsOwnTrash) {
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        GTEST_SKIP() << "SKIPPED: no private mount namespace (unshare) on this machine";
    const std::string top = drives.addDrive('V');
    if (::mount("vekvolume", top.c_str(), "tmpfs", 0, "size=4m,mode=0755") != 0)
        GTEST_SKIP() << "SKIPPED: mounting is not allowed here";
    drives.makeTree("S:\\", {"data\\kept\\"});
    const std::string dest = "v:\\VEKcopy_drive_S\\data";
    drives.makeTree(dest, {"kept\\", "old\\a.txt=1"});
    const auto outcome = runProject({"S:\\data"}, "v:");
    const std::string volumeTrash = top + "/.Trash-" + std::to_string(::geteuid());
    const bool there = fs::exists(volumeTrash + "/files/old/a.txt");
    const auto info = trashchecks::readTrashInfo(volumeTrash + "/info/old.trashinfo");
    ::umount2(top.c_str(), MNT_DETACH);
    EXPECT_EQ(outcome, RunOutcome::Completed);
    EXPECT_TRUE(there);
    EXPECT_TRUE(info.valid);
    EXPECT_EQ(info.path, "VEKcopy_drive_S/data/old"); // relative to the volume's top folder
    EXPECT_TRUE(trashed().empty());
    EXPECT_TRUE(host.hasLine(dest + "\\old moved to the trash"));
}

// ---- the guard -------------------------------------------------------------------------------

struct GuardCase {
    const char* name;
    std::vector<std::string> source;   // below S:\data
    std::vector<std::string> mirror;   // below the destination
    int percent;                       // Guard percent
    int files;                         // Guard files
    std::string question;              // empty: none; "<dest>" stands for the destination
    std::vector<std::string> goneWith; // the mirror's tree after a Yes (or without a question)
};

class Guard : public RunFixture,
              public ::testing::WithParamInterface<std::tuple<GuardCase, bool>> {};

// The guard asks before anything goes (a warning, No the default); No leaves the item's mirror
// as it is, reports it, and the run goes on with the next item; Yes cleans as ever.
TEST_P(Guard, AsksBeforeMuchGoesAndNoKeepsTheMirror) {
    const auto& [c, yes] = GetParam();
    TSettings.guardpercent = c.percent;
    TSettings.guardfiles = c.files;
    drives.makeTree("S:\\", {"data\\", "next\\n1\\"});
    drives.makeTree("S:\\data", c.source);
    drives.makeTree(Dest, c.mirror);
    const auto mirrorBefore = drives.listTree(Dest);
    if (yes)
        host.boxes.answerYes();
    else
        host.boxes.answerNo();
    EXPECT_EQ(runProject({"S:\\data", "S:\\next"}), RunOutcome::Completed);

    std::string question = c.question;
    if (const auto at = question.find("<dest>"); at != std::string::npos)
        question.replace(at, 6, Dest);
    // The next item is mirrored whatever the answer.
    EXPECT_EQ(drives.listTree("e:\\VEKcopy_drive_S\\next"), (std::vector<std::string>{"n1\\"}));
    if (question.empty()) {
        EXPECT_EQ(host.boxes.count(), 0u) << host.boxes.texts().front();
        EXPECT_EQ(drives.listTree(Dest), c.goneWith);
        return;
    }
    ASSERT_EQ(host.boxes.count(), 1u);
    EXPECT_EQ(host.boxes.shown()[0].text, question);
    EXPECT_EQ(host.boxes.shown()[0].kind, platform::MsgKind::Warning);
    EXPECT_TRUE(host.boxes.shown()[0].defaultNo);
    EXPECT_TRUE(host.hasLine("WARNING: " + question));
    EXPECT_EQ(host.hasLine("Item S:\\data skipped: its mirror is kept as it is."), !yes);
    EXPECT_EQ(engine.skippedItems(), yes ? 0 : 1);
    EXPECT_EQ(drives.listTree(Dest), yes ? c.goneWith : mirrorBefore);
}

std::vector<std::string> manyFiles(const std::string& folder, int n) {
    std::vector<std::string> tree;
    for (int i = 0; i < n; ++i)
        tree.push_back(folder + "\\f" + std::to_string(i));
    return tree;
}

std::vector<GuardCase> guardCases() {
    std::vector<std::string> thousands = manyFiles("old", 1002);
    thousands.insert(thousands.end(), {"k1\\", "k2\\", "k3\\", "k4\\"});
    return {
        // The source holds no folder (a disk not mounted): everything in the mirror would go.
        {"emptySource",
         {"loose.txt"},
         {"a\\x.txt", "b\\y.txt", "b\\c\\"},
         100,
         1000000,
         "The source S:\\data is empty, but its mirror holds 3 folders with 2 of your files. "
         "Remove them?",
         {}},
        // More than the share of the mirror's folders.
        {"moreThanHalf",
         {"keep\\"},
         {"keep\\", "old1\\f.txt", "old2\\"},
         50,
         1000000,
         "The run would remove 2 of the 3 folders in the mirror <dest>, with 1 of your files. "
         "Remove them?",
         {"keep\\"}},
        // More files than the limit, though few folders.
        {"moreFilesThanTheLimit",
         {"k1\\", "k2\\", "k3\\", "k4\\"},
         thousands,
         50,
         1000,
         "The run would remove 1,002 of your files, in 1 folder of the mirror <dest>. Remove "
         "them?",
         {"k1\\", "k2\\", "k3\\", "k4\\"}},
        // Under both limits: no question.
        {"underTheLimits",
         {"k1\\", "k2\\"},
         {"k1\\", "k2\\", "old\\f.txt"},
         50,
         1000,
         "",
         {"k1\\", "k2\\"}},
        // Only empty folders would go: nothing of the user's is lost, nothing asked.
        {"onlyEmptyFolders", {"keep\\"}, {"keep\\", "old1\\", "old2\\x\\"}, 50, 0, "", {"keep\\"}},
        // A source without folders and a mirror without files: the structure only.
        {"emptySourceEmptyMirror", {}, {"a\\", "b\\c\\"}, 50, 1000, "", {}},
    };
}

INSTANTIATE_TEST_SUITE_P(Triggers, Guard,
                         ::testing::Combine(::testing::ValuesIn(guardCases()), ::testing::Bool()),
                         [](const auto& tp) {
                             return std::string(std::get<0>(tp.param).name) +
                                    (std::get<1>(tp.param) ? "Yes" : "No");
                         });

class GuardInAPreview : public RunFixture {};

// A preview asks nothing: it shows what would go.
TEST_F(GuardInAPreview, AsksNothing) {
    drives.makeTree("S:\\", {"data\\loose.txt"});
    drives.makeTree("e:\\VEKcopy_drive_S\\data", {"a\\x.txt", "b\\"});
    engine.setOptions({run::Volume::Normal, true, true});
    EXPECT_EQ(runProject({"S:\\data"}), RunOutcome::Completed);
    EXPECT_EQ(host.boxes.count(), 0u);
    EXPECT_TRUE(host.hasLineStartingWith("e:\\VEKcopy_drive_S\\data\\a would be removed"));
}

TEST(WithThousands, GroupsOfThreeWithCommas) {
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "0"},         {999, "999"},        {1000, "1,000"},
        {1234, "1,234"},  {123456, "123,456"}, {1234567, "1,234,567"},
        {-1234, "-1,234"}};
    for (const auto& [n, text] : cases)
        EXPECT_EQ(run::withThousands(n), text) << n;
}

} // namespace
