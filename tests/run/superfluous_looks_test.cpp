// Doubt never removes for good: a superfluous folder that cannot be looked into fully counts as
// holding the user's files (the trash takes it, or the user is asked), and the files beside a
// mount below a superfluous folder go for good only on a Yes.
#include "platform/file_system.h"
#include "trash_fixture.h"

#include <mutex>
#include <tuple>

using namespace runtest;
using run::RunOutcome;

namespace {

// One look inside the superfluous folder "old": the folder (relative to the item's destination,
// "/" between names) and the operation on it.
struct Look {
    const char* name;
    const char* at;
    platform::FsOp op;
};

const Look Looks[] = {{"openOld", "old", platform::FsOp::OpenFolder},
                      {"listOld", "old", platform::FsOp::List},
                      {"openSub", "old/sub", platform::FsOp::OpenFolder},
                      {"statSub", "old/sub", platform::FsOp::Attributes},
                      {"listSub", "old/sub", platform::FsOp::List}};

struct Fault {
    const char* name;
    platform::WinError error;
};

const Fault Faults[] = {{"EIO", platform::WinError::IoDevice},
                        {"EACCES", platform::WinError::AccessDenied},
                        {"ENOMEM", platform::WinError::NotEnoughMemory},
                        {"ENOENT", platform::WinError::FileNotFound}};

// The look fails once (a flaky disk), or every time from then on.
enum class Persist { Once, Always };

class FailedLook
    : public CleaningTrash,
      public ::testing::WithParamInterface<std::tuple<Look, Fault, Persist, bool /*trash*/>> {};

TEST_P(FailedLook, NeverRemovesForGood) {
    const auto& [look, fault, persist, trashOn] = GetParam();
    plantSentinels();
    TSettings.movetotrash = trashOn;
    drives.makeTree("S:\\", {"data\\kept\\"});
    drives.makeTree(Dest, {"kept\\user.txt=mine", "old\\a.txt=mine too", "old\\sub\\b.txt=also"});
    takeBefore();

    // Only the cleaning's looks fail (the third to open the destination, after the progress's
    // count and the guard's): the count sees all.
    const std::string dest = drives.host(Dest);
    const std::string target = dest + "/" + look.at;
    std::mutex lock;
    int destOpened = 0;
    int failed = 0;
    platform::setFaultHook([&](platform::FsOp op, const std::string& path) {
        const std::lock_guard<std::mutex> held(lock);
        if (op == platform::FsOp::OpenFolder && path == dest)
            ++destOpened;
        if (destOpened < 3 || op != look.op || path != target ||
            (persist == Persist::Once && failed > 0))
            return platform::WinError::Success;
        ++failed;
        return fault.error;
    });
    EXPECT_EQ(runProject({"S:\\data"}), RunOutcome::Completed);
    platform::setFaultHook({});
    ASSERT_GT(failed, 0) << "the look never came";

    // Both files are in the mirror still, or in the trash: nowhere lost.
    Snapshot kept;
    for (const auto& [rel, what] : snapshot(drives.host(Dest + "\\old")))
        kept[rel] = what;
    for (const auto& [rel, what] : snapshot(trash() + "/files/old"))
        kept[rel] = what;
    EXPECT_EQ(kept, (Snapshot{{"a.txt", "f:mine too"}, {"sub", "d"}, {"sub/b.txt", "f:also"}}));
    expectSafe({"old"});
    if (!trashOn) {
        // Asked, and the default No keeps it.
        ASSERT_EQ(host.boxes.count(), 1U);
        EXPECT_EQ(host.boxes.texts()[0].rfind(Dest + "\\old could not be looked into fully (", 0),
                  0U)
            << host.boxes.texts()[0];
        EXPECT_TRUE(host.boxes.shown()[0].defaultNo);
        EXPECT_TRUE(host.hasLine(Dest + "\\old kept: it could not be looked into fully."));
        EXPECT_EQ(engine.notRemovedFolders(), 1);
        EXPECT_EQ(runwide.foldersremoved, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Matrix, FailedLook,
                         ::testing::Combine(::testing::ValuesIn(Looks), ::testing::ValuesIn(Faults),
                                            ::testing::Values(Persist::Once, Persist::Always),
                                            ::testing::Bool()),
                         [](const auto& tp) {
                             const Look& look = std::get<0>(tp.param);
                             return std::string(look.name) + "_" + std::get<1>(tp.param).name +
                                    (std::get<2>(tp.param) == Persist::Once ? "_once" : "_always") +
                                    (std::get<3>(tp.param) ? "_trash" : "_noTrash");
                         });

// The trash off, a look that fails in the cleaning, and the user's Yes: removed for good, as
// asked.
TEST_F(CleaningTrash, AFailedLookAnsweredYesRemovesForGood) {
    plantSentinels();
    TSettings.movetotrash = false;
    drives.makeTree("S:\\", {"data\\kept\\"});
    drives.makeTree(Dest, {"kept\\", "old\\sub\\b.txt=also"});
    const std::string dest = drives.host(Dest);
    const std::string sub = drives.host(Dest + "\\old\\sub");
    int destOpened = 0;
    bool failed = false;
    platform::setFaultHook([&](platform::FsOp op, const std::string& path) {
        if (op == platform::FsOp::OpenFolder && path == dest)
            ++destOpened;
        if (destOpened == 3 && op == platform::FsOp::List && path == sub &&
            !std::exchange(failed, true))
            return platform::WinError::IoDevice;
        return platform::WinError::Success;
    });
    host.boxes.answerYes();
    EXPECT_EQ(runProject({"S:\\data"}), RunOutcome::Completed);
    platform::setFaultHook({});
    ASSERT_TRUE(failed);
    EXPECT_EQ(host.boxes.texts(),
              (std::vector<std::string>{Dest + "\\old could not be looked into fully (The "
                                               "request could not be performed because of an I/O "
                                               "device error). Remove it for good, with "
                                               "whatever it holds that could not be looked at?"}));
    EXPECT_EQ(drives.listTree(Dest), (std::vector<std::string>{"kept\\"}));
    EXPECT_EQ(runwide.foldersremoved, 2);
}

// A mount below a superfluous folder: it never goes to the trash, and the user's files beside
// it go for good only when the user says so.
struct MountCase {
    const char* name;
    bool trash;
    bool yes;
    std::string question; // Dest + "\\" in front
};

class MountBelowSuperfluous : public CleaningTrash,
                              public ::testing::WithParamInterface<MountCase> {};

TEST_P(MountBelowSuperfluous, FilesBesideItGoOnlyOnAYes) {
    const MountCase& c = GetParam();
    plantSentinels();
    TSettings.movetotrash = c.trash;
    drives.makeTree("S:\\", {"data\\kept\\"});
    drives.makeTree(Dest, {"kept\\", "old\\beside.txt=mine", "old\\mnt\\"});
    BindMount bind(drives.host("X:\\sentinel"), drives.host(Dest + "\\old\\mnt"));
    if (!bind.ok())
        GTEST_SKIP() << "SKIPPED: no private mount namespace (unshare) on this machine";
    const Snapshot outside = snapshot(drives.hostRoot('X'));
    if (c.yes)
        host.boxes.answerYes();
    EXPECT_EQ(runProject({"S:\\data"}), RunOutcome::Completed);

    EXPECT_EQ(host.boxes.texts(), (std::vector<std::string>{Dest + "\\" + c.question}));
    EXPECT_TRUE(host.boxes.shown()[0].defaultNo);
    EXPECT_EQ(snapshot(drives.hostRoot('X')), outside) << "cleaned through the mount";
    EXPECT_TRUE(trashed().empty());
    if (c.yes) {
        EXPECT_FALSE(fs::exists(drives.host(Dest + "\\old\\beside.txt")));
        EXPECT_TRUE(host.hasLine(Dest + "\\old emptied for good around the mount below it: 1 file "
                                        "deleted."));
        EXPECT_TRUE(host.hasLine("Not cleaned: " + Dest + "\\old\\mnt is a mount point"));
    } else {
        EXPECT_EQ(drives.readFile(Dest + "\\old\\beside.txt"), "mine");
        EXPECT_TRUE(host.hasLine(Dest + "\\old kept: another mount lies below it."));
    }
    EXPECT_EQ(runwide.foldersremoved, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, MountBelowSuperfluous,
    ::testing::Values(
        MountCase{"trashNo", true, false,
                  "old cannot be moved to the trash (another mount lies below it). Remove it for "
                  "good, with its 1 file?"},
        MountCase{"trashYes", true, true,
                  "old cannot be moved to the trash (another mount lies below it). Remove it for "
                  "good, with its 1 file?"},
        MountCase{"noTrashNo", false, false,
                  "old has another mount below it, which stays. Remove the rest of it for good, "
                  "with its 1 file?"},
        MountCase{"noTrashYes", false, true,
                  "old has another mount below it, which stays. Remove the rest of it for good, "
                  "with its 1 file?"}),
    [](const auto& tp) { return std::string(tp.param.name); });

} // namespace
