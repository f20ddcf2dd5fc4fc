// Sentinel files planted around a run, compared before and after: nothing outside the item's
// destination folder changes, no file in a kept destination folder changes, no source changes.
#include "platform/file_system.h"
#include "run_test_host.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

using namespace runtest;
using run::RunOutcome;
namespace fs = std::filesystem;

namespace {

const std::string Dest = "e:\\VEKcopy_drive_S\\data";

// Every entry below a host folder: folders as "d", links as "l:" + target, files as "f:" + bytes.
using Snapshot = std::map<std::string, std::string>;

Snapshot snapshot(const std::string& root) {
    Snapshot out;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::none, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const std::string rel = fs::relative(it->path(), root).string();
        if (it->is_symlink()) {
            out[rel] = "l:" + fs::read_symlink(it->path()).string();
        } else if (it->is_directory()) {
            out[rel] = "d";
        } else {
            std::ifstream in(it->path(), std::ios::binary);
            std::ostringstream bytes;
            bytes << in.rdbuf();
            out[rel] = "f:" + bytes.str();
        }
    }
    return out;
}

bool below(const std::string& rel, const std::string& prefix) {
    return rel == prefix || rel.rfind(prefix + "/", 0) == 0;
}

class DataSafety : public RunFixture {
protected:
    std::string destRel;  // the item's destination folder, relative to the drives' base
    std::string logRel;
    Snapshot before;

    void plantSentinels() {
        drives.makeTree("X:\\", {"sentinel\\keep.txt=outside", "sentinel\\deep\\more.txt=outside too"});
        drives.makeTree("E:\\", {"other.txt=next to the mirror", "VEKcopy_drive_T\\else\\x.txt=another item"});
        drives.makeTree("S:\\", {"data\\src.txt=source file", "beside\\b.txt=beside the source"});
        destRel = fs::relative(drives.host(Dest), drives.base()).string();
        logRel = fs::relative(drives.hostRoot('L'), drives.base()).string();
    }

    void takeBefore() { before = snapshot(drives.base()); }

    // What lay outside the destination folder (the log drive aside) is unchanged; every file
    // whose folder is still there is unchanged.
    void expectSafe(const std::vector<std::string>& superfluous = {}) {
        const Snapshot after = snapshot(drives.base());
        auto inSuperfluous = [&](const std::string& rel) {
            for (const auto& s : superfluous)
                if (below(rel, destRel + "/" + s))
                    return true;
            return false;
        };
        // The folders above the destination folder are made when missing.
        auto aboveDestination = [&](const std::string& rel) { return below(destRel, rel); };
        for (const auto& [rel, what] : before) {
            if (below(rel, logRel))
                continue;
            const auto found = after.find(rel);
            if (!below(rel, destRel)) {
                ASSERT_TRUE(found != after.end()) << "gone: " << rel;
                EXPECT_EQ(found->second, what) << "changed: " << rel;
                continue;
            }
            if (what == "d" || inSuperfluous(rel))
                continue;
            const std::string folder = fs::path(rel).parent_path().string();
            const auto parent = after.find(folder);
            if (parent != after.end() && parent->second == "d") {
                ASSERT_TRUE(found != after.end()) << "file gone from a kept folder: " << rel;
                EXPECT_EQ(found->second, what) << "changed: " << rel;
            }
        }
        for (const auto& [rel, what] : after) {
            if (!below(rel, destRel) && !below(rel, logRel) && !aboveDestination(rel)) {
                EXPECT_TRUE(before.count(rel)) << "new outside the destination: " << rel;
            }
            if (below(rel, destRel)) {
                EXPECT_TRUE(what == "d" || before.count(rel)) << "new file in the destination: " << rel;
            }
        }
    }
};

TEST_F(DataSafety, SuperfluousFolderWithFilesAndAReadOnlyFile) {
    plantSentinels();
    drives.makeTree("S:\\", {"data\\kept\\"});
    drives.makeTree(Dest, {"kept\\user.txt=mine", "old\\a.txt=1", "old\\sub\\b.txt=2", "old\\ro.txt=read only"});
    ASSERT_TRUE(platform::succeeded(platform::setReadOnly(Dest + "\\old\\ro.txt", true)));
    takeBefore();
    host.boxes.answerYes();
    EXPECT_EQ(runProject({"S:\\data"}), RunOutcome::Completed);
    expectSafe({"old"});
    EXPECT_EQ(drives.listTree(Dest), (std::vector<std::string>{"kept\\", "kept\\user.txt", "old\\", "old\\ro.txt"}));
}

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
    EXPECT_TRUE(fs::is_symlink(drives.host(Dest) + "/stale"));
    EXPECT_TRUE(host.hasLine("ERROR: Nothing changed in directory " + Dest + "\\link as it is a link!"));
}

TEST_F(DataSafety, LinkLoopInTheSource) {
    plantSentinels();
    drives.makeTree("S:\\", {"data\\a\\b\\"});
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
    fs::create_symlink("/dev/full", drives.hostRoot('L') + "/full/Veklogtmp.txt");
    TSettings.loglocation = "L:\\full";
    drives.makeTree("S:\\", {"data\\a\\"});
    drives.makeTree(Dest, {"kept.txt=k"});
    takeBefore();
    const bool yes = GetParam();
    if (yes)
        host.boxes.answerYes();
    const auto outcome = runProject({"S:\\data"});
    EXPECT_TRUE(host.boxes.wasShown(
        "Unable to write to log-file L:\\full\\Veklogtmp.txt. Probably disk full. Continue without log?"));
    if (yes) {
        EXPECT_EQ(outcome, RunOutcome::Completed);
        EXPECT_TRUE(host.hasLine("Unable to write to log-file. Continue without log."));
        EXPECT_FALSE(host.log);
    } else {
        EXPECT_EQ(outcome, RunOutcome::EndedEarly);
        EXPECT_TRUE(host.hasLine("Unable to write to log-file. User decides to halt"));
    }
    expectSafe();
}

INSTANTIATE_TEST_SUITE_P(Answers, FullDiskLog, ::testing::Bool());

class ReadOnlyDestination : public DataSafety, public ::testing::WithParamInterface<bool> {};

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
    EXPECT_TRUE(host.hasLine("ERROR: Nothing deleted in directory " + Dest + "\\ro as it is READONLY!"));
    EXPECT_TRUE(platform::folderExists(Dest + "\\ro\\extra"));
    EXPECT_FALSE(platform::folderExists(Dest + "\\ro\\new"));
    if (yes) {
        EXPECT_EQ(outcome, RunOutcome::Completed);
        EXPECT_TRUE(host.hasLine("ERROR: Nothing changed in directory " + Dest + "\\ro as it is READONLY!"));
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
    int entries = 0;
    host.onInput = [&] {
        if (++entries == 2)
            fs::rename(sourceHost, sourceHost + ".moved");
    };
    const auto outcome = runProject({"S:\\data"});
    fs::rename(sourceHost + ".moved", sourceHost);
    EXPECT_EQ(outcome, RunOutcome::EndedEarly);
    EXPECT_EQ(runwide.foldersremoved, 0);
    EXPECT_TRUE(host.hasLine("FATAL ERROR: Item S:\\data does not exist!"));
    expectSafe();
    EXPECT_EQ(drives.listTree(Dest).size(), 6u);
}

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
    platform::setFaultHook({});
    EXPECT_EQ(outcome, RunOutcome::EndedEarly);
    EXPECT_TRUE(host.hasLineStartingWith("FATAL ERROR: Item S:\\data\\"));
    expectSafe();
}

TEST_F(DataSafety, EscapeInTheMiddleOfACleaning) {
    plantSentinels();
    drives.makeTree("S:\\", {"data\\kept\\"});
    std::vector<std::string> tree{"kept\\mine.txt=k"};
    for (int i = 0; i < 12; ++i)
        tree.push_back("old" + std::to_string(i) + "\\f.txt=" + std::to_string(i));
    drives.makeTree(Dest, tree);
    takeBefore();
    host.onInput = [&] {
        if (host.inputCalls == 5)
            host.escape = true;
    };
    host.boxes.answerYes();
    const auto outcome = runProject({"S:\\data"});
    EXPECT_EQ(outcome, RunOutcome::EndedEarly);
    EXPECT_TRUE(host.hasLine("Emergency stop executed by user... project not completely finished!!"));
    EXPECT_GT(runwide.foldersremoved, 0);
    EXPECT_LT(runwide.foldersremoved, 12);
    EXPECT_EQ(drives.readFile(Dest + "\\kept\\mine.txt"), "k");
    EXPECT_TRUE(host.hasLineStartingWith("Elapsed time: "));
    std::vector<std::string> superfluous;
    for (int i = 0; i < 12; ++i)
        superfluous.push_back("old" + std::to_string(i));
    expectSafe(superfluous);
}

} // namespace
