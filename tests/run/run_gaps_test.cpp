// No silent gaps in a run: folders that cannot be read, names no Windows path can hold, links
// in a source and a source folder gone while it was listed are all told, never taken as done.
#include "data_safety_fixture.h"
#include "platform/file_system.h"

using namespace runtest;
using run::RunOutcome;

namespace {

// The suite of this file, on the sentinel fixture.
class RunGaps : public DataSafety {};

struct UnreadableCase {
    const char* name;
    std::string lockedFolder; // its listing fails with access denied
    std::string line;
    std::vector<std::string> mirror;
    int unreadable; // the cleaning and the copy each tell a source folder they cannot list
};

class UnreadableFolder : public DataSafety, public ::testing::WithParamInterface<UnreadableCase> {};

TEST_P(UnreadableFolder, IsReportedCountedAndNeverTakenAsEmpty) {
    const UnreadableCase& c = GetParam();
    plantSentinels();
    drives.makeTree("S:\\", {"data\\locked\\inner\\", "data\\open\\x\\"});
    drives.makeTree(Dest, {"locked\\superfluous\\mine.txt=kept", "open\\"});
    takeBefore();
    const std::string lockedHost = drives.host(c.lockedFolder);
    platform::setFaultHook([&](platform::FsOp op, const std::string& path) {
        return op == platform::FsOp::List && path == lockedHost ? platform::WinError::AccessDenied
                                                                : platform::WinError::Success;
    });
    EXPECT_EQ(runProject({"S:\\data"}), RunOutcome::Completed);
    platform::setFaultHook({});
    expectSafe();
    EXPECT_TRUE(host.hasLine(c.line));
    EXPECT_EQ(engine.unreadableFolders(), c.unreadable);
    const std::string countLine = "Folders that could not be read: " + std::to_string(c.unreadable);
    // The count closes the run, before its end time.
    const auto count = std::find(host.lines.begin(), host.lines.end(), countLine);
    ASSERT_NE(count, host.lines.end());
    ASSERT_NE(count + 1, host.lines.end());
    EXPECT_EQ((count + 1)->rfind("End time: ", 0), 0u);
    EXPECT_NE(logText().find(countLine + "\r\n"), std::string::npos);
    EXPECT_EQ(drives.listTree(Dest), c.mirror);
}

INSTANTIATE_TEST_SUITE_P(
    Sides, UnreadableFolder,
    ::testing::Values(
        UnreadableCase{"sourceFolder",
                       "S:\\data\\locked",
                       "ERROR: Unable to read folder S:\\data\\locked (Access is denied.)! Its "
                       "folders are not mirrored.",
                       // nothing is removed without the source folder's listing
                       {"locked\\", "locked\\superfluous\\", "locked\\superfluous\\mine.txt",
                        "open\\", "open\\x\\"},
                       2},
        UnreadableCase{"destinationFolder",
                       Dest + "\\locked",
                       "ERROR: Unable to read folder " + Dest +
                           "\\locked (Access is denied.)! Nothing removed from it.",
                       {"locked\\", "locked\\inner\\", "locked\\superfluous\\",
                        "locked\\superfluous\\mine.txt", "open\\", "open\\x\\"},
                       1}),
    [](const auto& tp) { return std::string(tp.param.name); });

// A mirror folder that cannot be opened: the cleaning tells it; the copy tells it only when it
// has folders to make in it, since a source folder without folders needs nothing there.
struct UnopenableMirrorCase {
    const char* name;
    std::vector<std::string> source;
    bool copyTells;
    std::int32_t unreadable;
};

class UnopenableMirror : public DataSafety,
                         public ::testing::WithParamInterface<UnopenableMirrorCase> {};

TEST_P(UnopenableMirror, IsToldWhereSomethingWasToBeMadeInIt) {
    const UnopenableMirrorCase& c = GetParam();
    plantSentinels();
    drives.makeTree("S:\\", c.source);
    drives.makeTree(Dest, {"locked\\"});
    takeBefore();
    const std::string lockedHost = drives.host(Dest + "\\locked");
    platform::setFaultHook([&](platform::FsOp op, const std::string& path) {
        return op == platform::FsOp::OpenFolder && path == lockedHost
                   ? platform::WinError::AccessDenied
                   : platform::WinError::Success;
    });
    EXPECT_EQ(runProject({"S:\\data"}), RunOutcome::Completed);
    platform::setFaultHook({});
    expectSafe();
    const std::string prefix =
        "ERROR: Unable to read folder " + Dest + "\\locked (Access is denied.)! ";
    EXPECT_TRUE(host.hasLine(prefix + "Nothing removed from it."));
    EXPECT_EQ(host.hasLine(prefix + "Its folders are not mirrored."), c.copyTells);
    EXPECT_EQ(engine.unreadableFolders(), c.unreadable);
    EXPECT_EQ(drives.listTree(Dest), std::vector<std::string>{"locked\\"});
}

INSTANTIATE_TEST_SUITE_P(
    Sources, UnopenableMirror,
    ::testing::Values(UnopenableMirrorCase{"withAFolder", {"data\\locked\\inner\\"}, true, 2},
                      UnopenableMirrorCase{"withFilesOnly", {"data\\locked\\f.txt=x"}, false, 1}),
    [](const auto& tp) { return std::string(tp.param.name); });

// Another program removes a mirror folder after the cleaning listed it: there is nothing left
// to clean, and the copy makes it again where the source has it. That is no folder that could
// not be read.
struct VanishingMirrorCase {
    const char* name;
    platform::FsOp when; // the cleaning's look at the folder, or its opening to go in
    int nth;             // the how-manieth such call on the folder is the cleaning's own
    std::vector<std::string> source;
    std::vector<std::string> mirrorAfter;
};

class VanishingMirrorFolder : public DataSafety,
                              public ::testing::WithParamInterface<VanishingMirrorCase> {};

TEST_P(VanishingMirrorFolder, IsNoUnreadableFolder) {
    const VanishingMirrorCase& c = GetParam();
    plantSentinels();
    drives.makeTree("S:\\", c.source);
    drives.makeTree(Dest, {"gone\\inner\\", "stay\\"});
    takeBefore();
    // Extended: the cleaning walks the whole mirror after the guard's count. Before it, the
    // progress count opens the folder, and the guard's count looks at it and then opens it (a
    // kept one) or looks whether it is read-only (a superfluous one).
    setReport(run::Volume::Extended);
    const std::string goneHost = drives.host(Dest + "\\gone");
    bool removed = false;
    int calls = 0;
    platform::setFaultHook([&](platform::FsOp op, const std::string& path) {
        if (op == c.when && path == goneHost && ++calls == c.nth) {
            removed = true;
            fs::remove_all(goneHost);
        }
        return platform::WinError::Success;
    });
    EXPECT_EQ(runProject({"S:\\data"}), RunOutcome::Completed);
    platform::setFaultHook({});
    EXPECT_TRUE(removed);
    expectSafe({"gone"});
    EXPECT_EQ(engine.unreadableFolders(), 0);
    EXPECT_FALSE(host.hasLine("Folders that could not be read: 1"));
    EXPECT_EQ(drives.listTree(Dest), c.mirrorAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Moments, VanishingMirrorFolder,
    ::testing::Values(VanishingMirrorCase{"superfluousAtItsLook",
                                          platform::FsOp::Attributes,
                                          3, // the count's look and its read-only check come first
                                          {"data\\stay\\"},
                                          {"stay\\"}},
                      VanishingMirrorCase{"keptAtItsLook",
                                          platform::FsOp::Attributes,
                                          2,
                                          {"data\\stay\\", "data\\gone\\inner\\"},
                                          {"gone\\", "gone\\inner\\", "stay\\"}},
                      VanishingMirrorCase{"keptAsItIsOpened",
                                          platform::FsOp::OpenFolder,
                                          3,
                                          {"data\\stay\\", "data\\gone\\inner\\"},
                                          {"gone\\", "gone\\inner\\", "stay\\"}}),
    [](const auto& tp) { return std::string(tp.param.name); });

TEST_F(RunGaps, NamesNoWindowsPathCanHoldAreToldOnceAndNeverBreakALine) {
    plantSentinels();
    drives.makeTree("S:\\", {"data\\real\\"});
    const std::string src = drives.host("S:\\data");
    fs::create_directory(src + "/line1\nStart time: fake");
    fs::create_directory(src + "/a\\b");
    fs::create_directory(src + "/tab\there");
    fs::create_directory_symlink(src + "/real", src + "/ln");
    fs::create_symlink(src + "/real/none.txt", src + "/file-link");
    takeBefore();
    setReport(run::Volume::Extended);
    EXPECT_EQ(runProject({"S:\\data"}), RunOutcome::Completed);
    expectSafe();
    EXPECT_EQ(drives.listTree(Dest), std::vector<std::string>{"real\\"});
    const std::vector<std::string> told{
        "Not mirrored: S:\\data\\line1<0A>Start time: fake (its name cannot be part of a Windows "
        "path)",
        "Not mirrored: S:\\data\\a<5C>b (its name cannot be part of a Windows path)",
        "Not mirrored: S:\\data\\tab<09>here (its name cannot be part of a Windows path)",
        "Not mirrored: S:\\data\\ln (a link to a folder)"};
    for (const auto& line : told)
        EXPECT_EQ(std::count(host.lines.begin(), host.lines.end(), line), 1) << line;
    EXPECT_EQ(std::count_if(host.lines.begin(), host.lines.end(),
                            [](const std::string& l) { return l.rfind("Not mirrored: ", 0) == 0; }),
              4);
    // Every line of the log is one report line: no CR or LF inside, no false start line.
    const std::string log = logText();
    std::size_t starts = 0;
    for (std::size_t pos = 0; pos < log.size();) {
        const std::size_t end = log.find("\r\n", pos);
        ASSERT_NE(end, std::string::npos);
        const std::string line = log.substr(pos, end - pos);
        EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << line;
        starts += line.rfind("Start time", 0) == 0;
        pos = end + 2;
    }
    EXPECT_EQ(starts, 1u);
}

// The source folder goes right after its listing has opened: the listing then yields nothing,
// which must not pass for an empty folder.
TEST_F(RunGaps, SourceFolderGoneRightAfterItsListingOpened) {
    plantSentinels();
    drives.makeTree("S:\\", {"data\\a\\", "data\\b\\"});
    takeBefore();
    const std::string sourceHost = drives.host("S:\\data");
    // Input is handled once as the walk begins, then for every entry listed: the second time
    // comes with the listing's first entry.
    host.onInput = [&] {
        if (host.inputCalls == 2)
            fs::remove_all(sourceHost);
    };
    const auto outcome = runProject({"S:\\data"}, "e:", "CDR");
    EXPECT_EQ(outcome, RunOutcome::EndedEarly);
    EXPECT_TRUE(host.hasLine("FATAL ERROR: Item S:\\data does not exist!"));
    EXPECT_TRUE(host.boxes.wasShown("Fatal error: Item S:\\data does not exist!"));
}

} // namespace
