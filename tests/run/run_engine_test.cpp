#include "platform/file_system.h"
#include "run_test_host.h"

#include <QDateTime>
#include <QLocale>
#include <gmock/gmock.h>

#include <filesystem>

using namespace runtest;
using run::RunOutcome;
using run::Volume;

namespace {

const std::string Dest = "e:\\VEKcopy_drive_S\\data";

class RunMainPaths : public RunFixture {};

TEST_F(RunMainPaths, FirstMirrorCreatesFoldersOnlyAndReports) {
    drives.makeTree(
        "S:\\", {"data\\a\\b\\", "data\\c\\", "data\\.hid\\", "data\\a\\f.txt=x", "data\\top.txt"});
    ASSERT_EQ(runProject({"S:\\data"}), RunOutcome::Completed);

    EXPECT_EQ(drives.listTree(Dest), (std::vector<std::string>{".hid\\", "a\\", "a\\b\\", "c\\"}));
    EXPECT_EQ(runwide.foldersadded, 4);
    EXPECT_EQ(runwide.foldersremoved, 0);
    EXPECT_FALSE(runwide.running);
    EXPECT_TRUE(host.hasLine("dir b created in " + Dest + "\\a"));
    EXPECT_TRUE(host.hasLine("Folders copied minus folders removed is: 4 - 0 = 4"));
    EXPECT_FALSE(host.hasLineStartingWith("getting into dir")); // detail lines need Extended
    ASSERT_GE(host.lines.size(), 4u);
    EXPECT_EQ(host.lines[0].rfind("Start time: ", 0), 0u);
    EXPECT_EQ(host.lines[1], "Project: L:\\p.vek");
    EXPECT_EQ(host.lines[2], "WORKING ON ITEM S:\\data FROM VEK-PROJECT...");
    EXPECT_EQ(host.lines.back(), "");
    // How the time reads is the Elapsed table's; a slow machine may take a second or two.
    EXPECT_THAT(host.lines[host.lines.size() - 2],
                ::testing::MatchesRegex("Elapsed time: 0 hours, 0 minutes and [0-9]+ seconds\\."));
    EXPECT_EQ(host.events,
              (std::vector<run::RunEvent>{run::RunEvent::Started, run::RunEvent::ItemStarted}));
    EXPECT_EQ(host.started, std::vector<int>{0});
    EXPECT_EQ(host.statuses.back(), "Project run end");
    EXPECT_TRUE(host.boxes.shown().empty());

    std::string expectedLog;
    for (const auto& l : host.lines)
        expectedLog += l + "\r\n";
    EXPECT_EQ(logText(), expectedLog);
}

TEST_F(RunMainPaths, ReRunWithNothingToDoCreatesNothing) {
    drives.makeTree("S:\\", {"data\\a\\b\\", "data\\c\\"});
    ASSERT_EQ(runProject({"S:\\data"}), RunOutcome::Completed);
    host.lines.clear();
    ASSERT_EQ(runProject({"S:\\data"}), RunOutcome::Completed);
    EXPECT_FALSE(host.hasLineStartingWith("dir "));
    EXPECT_TRUE(host.hasLine("Folders copied minus folders removed is: 0 - 0 = 0"));
}

TEST_F(RunMainPaths, CleaningRemovesSuperfluousFoldersAndKeepsUserFiles) {
    drives.makeTree("S:\\", {"data\\keep\\", "data\\nowfile"});
    drives.makeTree(Dest, {"keep\\mine.txt=user", "old\\one\\", "old\\two\\deep\\",
                           "old\\f.bin=12345", "nowfile\\", "loose.txt=here"});
    ASSERT_EQ(runProject({"S:\\data"}), RunOutcome::Completed);

    EXPECT_EQ(drives.listTree(Dest),
              (std::vector<std::string>{"keep\\", "keep\\mine.txt", "loose.txt"}));
    EXPECT_EQ(drives.readFile(Dest + "\\keep\\mine.txt"), "user");
    EXPECT_EQ(runwide.foldersremoved, 5); // old with its three folders, and nowfile
    EXPECT_TRUE(host.hasLine(Dest + "\\old removed"));
    EXPECT_FALSE(host.hasLine(Dest + "\\old\\two removed"));
    EXPECT_TRUE(host.hasLine("Folders copied minus folders removed is: 0 - 5 = -5"));
}

struct KindCase {
    const char* kind;
    bool cleaned;
};

class RunKinds : public RunFixture, public ::testing::WithParamInterface<KindCase> {};

TEST_P(RunKinds, OnlyExactlyCdrSkipsTheCleaning) {
    setReport(Volume::Extended);
    drives.makeTree("S:\\", {"data\\a\\"});
    drives.makeTree(Dest, {"gone\\"});
    ASSERT_EQ(runProject({"S:\\data"}, "e:", GetParam().kind), RunOutcome::Completed);
    EXPECT_EQ(platform::folderExists(Dest + "\\gone"), !GetParam().cleaned);
    EXPECT_EQ(host.hasLine("No cleaning on CDR"), !GetParam().cleaned);
    EXPECT_EQ(host.hasLine("Start removing old folders in destination..."), GetParam().cleaned);
    EXPECT_TRUE(
        host.hasLine("Status folders removed: " + std::to_string(GetParam().cleaned ? 1 : 0)));
}

INSTANTIATE_TEST_SUITE_P(Kinds, RunKinds,
                         ::testing::Values(KindCase{"CDR", false}, KindCase{"CDRW", true},
                                           KindCase{"cdr", true}, KindCase{"HD", true},
                                           KindCase{"", true}));

TEST_F(RunMainPaths, PasteRunNeverCleans) {
    runwide.pastemode = true;
    drives.makeTree("S:\\", {"data\\a\\"});
    drives.makeTree("X:\\", {"t\\data\\extra\\"});
    ASSERT_EQ(engine.run("pasting from explorer", {"S:\\data"}, {"X:\\t\\data"}),
              RunOutcome::Completed);
    EXPECT_TRUE(platform::folderExists("X:\\t\\data\\extra"));
    EXPECT_TRUE(platform::folderExists("X:\\t\\data\\a"));
    EXPECT_TRUE(host.hasLine("FROM: S:\\data TO: X:\\t\\data"));
    EXPECT_TRUE(host.hasLine("Folders copied: 1"));
    EXPECT_TRUE(host.hasLine("Project: pasting from explorer"));
    EXPECT_EQ(host.statuses.back(), "End pasting from Explorer");
}

TEST_F(RunMainPaths, ProjectWithoutItemsWritesStartAndSummary) {
    ASSERT_EQ(runProject({}), RunOutcome::Completed);
    ASSERT_EQ(host.lines.size(), 5u);
    EXPECT_EQ(host.lines[1], "Project: L:\\p.vek");
    EXPECT_EQ(host.lines[2].rfind("End time: ", 0), 0u);
    EXPECT_EQ(host.lines[4], "");
}

TEST_F(RunMainPaths, SingleLetterDestinationNamesTheDrive) {
    drives.makeTree("S:\\", {"data\\a\\"});
    ASSERT_EQ(runProject({"S:\\data"}, "e"), RunOutcome::Completed);
    EXPECT_TRUE(platform::folderExists(Dest + "\\a"));
}

struct VolumeCase {
    Volume volume;
    bool normalLines;
    bool detailLines;
};

class RunVolumes : public RunFixture, public ::testing::WithParamInterface<VolumeCase> {};

TEST_P(RunVolumes, FilterWindowAndLogAlike) {
    setReport(GetParam().volume);
    drives.makeTree("S:\\", {"data\\a\\"});
    drives.makeTree(Dest, {"old\\"});
    ASSERT_EQ(runProject({"S:\\data"}), RunOutcome::Completed);
    EXPECT_EQ(host.hasLine("dir a created in " + Dest), GetParam().normalLines);
    EXPECT_EQ(host.hasLine(Dest + "\\old removed"), GetParam().normalLines);
    EXPECT_EQ(host.hasLine("Start copying folders to destination..."), GetParam().detailLines);
    EXPECT_EQ(host.hasLine("getting into dir a from " + Dest), GetParam().detailLines);
    EXPECT_EQ(host.hasLine("trying to delete directory " + Dest + "\\old..."),
              GetParam().detailLines);
    EXPECT_EQ(host.hasLine("Status folders added: 1"), GetParam().detailLines);
    std::string expectedLog;
    for (const auto& l : host.lines)
        expectedLog += l + "\r\n";
    EXPECT_EQ(platform::fileExists("L:\\Veklogtmp.txt"), GetParam().normalLines);
    if (GetParam().normalLines) {
        EXPECT_EQ(logText(), expectedLog);
    }
}

INSTANTIATE_TEST_SUITE_P(Volumes, RunVolumes,
                         ::testing::Values(VolumeCase{Volume::None, false, false},
                                           VolumeCase{Volume::Normal, true, false},
                                           VolumeCase{Volume::Extended, true, true}));

TEST_F(RunMainPaths, EditorOpenSilencesTheReport) {
    runwide.editoropen = true;
    drives.makeTree("S:\\", {"data\\a\\"});
    ASSERT_EQ(runProject({"S:\\data"}), RunOutcome::Completed);
    EXPECT_TRUE(host.lines.empty());
    EXPECT_TRUE(platform::folderExists(Dest + "\\a"));
}

TEST_F(RunMainPaths, LogUntickedWritesNoLog) {
    setReport(Volume::Normal, false);
    drives.makeTree("S:\\", {"data\\a\\"});
    ASSERT_EQ(runProject({"S:\\data"}), RunOutcome::Completed);
    EXPECT_FALSE(platform::fileExists("L:\\Veklogtmp.txt"));
    EXPECT_FALSE(host.lines.empty());
}

// --- refusals before anything is made ---

struct RefusalCase {
    const char* name;
    std::vector<std::string> items;
    const char* destdrive;
    const char* allowed;
    const char* defaultdest;
    RunOutcome outcome;
    const char* box; // empty: no box
};

class RunRefusals : public RunFixture, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(RunRefusals, DecideBeforeAnythingIsMade) {
    const auto& c = GetParam();
    drives.makeTree("S:\\", {"data\\a\\", "f.txt"});
    TSettings.alloweddrive = c.allowed;
    TSettings.defaultdest = c.defaultdest;
    const auto before = drives.listTree("E:\\");
    EXPECT_EQ(runProject(c.items, c.destdrive), c.outcome);
    if (*c.box) {
        EXPECT_TRUE(host.boxes.wasShown(c.box)) << ::testing::PrintToString(host.boxes.texts());
    } else {
        EXPECT_TRUE(host.boxes.shown().empty()) << ::testing::PrintToString(host.boxes.texts());
    }
    if (c.outcome != RunOutcome::Completed) {
        EXPECT_EQ(drives.listTree("E:\\"), before);
        EXPECT_FALSE(runwide.running);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RunRefusals,
    ::testing::Values(
        RefusalCase{"missingSource",
                    {"S:\\data", "S:\\nope"},
                    "e:",
                    "All",
                    "",
                    RunOutcome::SourceMissing,
                    "ERROR: S:\\nope does not exist! Please check."},
        RefusalCase{"allowedAllUpper", {"S:\\data"}, "e:", "ALL", "", RunOutcome::Completed, ""},
        RefusalCase{"allowedAllLower", {"S:\\data"}, "e:", "all", "", RunOutcome::Completed, ""},
        RefusalCase{"allowedLetter", {"S:\\data"}, "e:", "E", "", RunOutcome::Completed, ""},
        RefusalCase{"forbiddenLetter",
                    {"S:\\data"},
                    "f:",
                    "E",
                    "",
                    RunOutcome::Forbidden,
                    "Forbidden to write to drive f ! Please check options."},
        RefusalCase{"defaultComparedByItsLetter",
                    {"S:\\data"},
                    "<default>",
                    "e",
                    "E:\\Backup",
                    RunOutcome::Completed,
                    ""},
        RefusalCase{"defaultForbidden",
                    {"S:\\data"},
                    "<default>",
                    "f",
                    "E:\\Backup",
                    RunOutcome::Forbidden,
                    "Forbidden to write to drive E ! Please check options."},
        RefusalCase{"emptyDestination",
                    {"S:\\data"},
                    "",
                    "All",
                    "E:\\Backup",
                    RunOutcome::Refused,
                    "FATAL ERROR: No usable destination drive in project L:\\p.vek! Please check "
                    "the project and "
                    "the default destination."},
        RefusalCase{"emptyDefault",
                    {"S:\\data"},
                    "<default>",
                    "All",
                    "",
                    RunOutcome::Refused,
                    "FATAL ERROR: No usable destination drive in project L:\\p.vek! Please check "
                    "the project and "
                    "the default destination."},
        RefusalCase{"destinationInsideSource",
                    {"S:\\data"},
                    "S:\\data",
                    "All",
                    "",
                    RunOutcome::Refused,
                    "FATAL ERROR: Destination S:\\data\\VEKcopy_drive_S\\data lies inside its "
                    "source S:\\data! "
                    "Nothing done."},
        RefusalCase{"fileItemEndsEarly",
                    {"S:\\f.txt"},
                    "e:",
                    "All",
                    "",
                    RunOutcome::EndedEarly,
                    "FATAL ERROR: S:\\f.txt does not exist! Re-edit project file"}),
    [](const auto& tc) { return std::string(tc.param.name); });

TEST_F(RunMainPaths, ForbiddenDriveStartsNothing) {
    drives.makeTree("S:\\", {"data\\"});
    TSettings.alloweddrive = "x";
    EXPECT_EQ(runProject({"S:\\data"}), RunOutcome::Forbidden);
    EXPECT_TRUE(host.events.empty());
    EXPECT_TRUE(host.lines.empty());
}

TEST_F(RunMainPaths, SourceBelowItsDestinationIsRefused) {
    // Y: is a second drive letter over a folder inside the destination tree.
    const std::string yRoot = drives.hostRoot('E') + "/VEKcopy_drive_Y/a/z";
    std::filesystem::create_directories(yRoot + "/a/b");
    auto map = platform::drives();
    map.map('Y', yRoot);
    platform::installDriveMap(map);
    const auto before = drives.listTree("E:\\");
    EXPECT_EQ(runProject({"Y:\\a"}), RunOutcome::Refused);
    EXPECT_TRUE(host.boxes.wasShown(
        "FATAL ERROR: Source Y:\\a lies inside its destination e:\\VEKcopy_drive_Y\\a! "
        "Nothing done."))
        << ::testing::PrintToString(host.boxes.texts());
    EXPECT_EQ(drives.listTree("E:\\"), before);
}

TEST_F(RunMainPaths, FileInTheWayEndsTheRunWithTheCreationError) {
    drives.makeTree("S:\\", {"data\\a\\"});
    drives.makeTree(Dest, {"a=not a folder"});
    EXPECT_EQ(runProject({"S:\\data"}), RunOutcome::EndedEarly);
    EXPECT_TRUE(host.hasLine("ERROR: dir creationa in " + Dest + " failed!"));
    EXPECT_TRUE(host.boxes.wasShown("FATAL ERROR: directory creationa in " + Dest + " failed!"));
    EXPECT_TRUE(host.hasLine("Abnormal termination!"));
    EXPECT_EQ(drives.readFile(Dest + "\\a"), "not a folder");
    EXPECT_FALSE(runwide.running);
    EXPECT_TRUE(host.hasLineStartingWith("Elapsed time: "));
}

TEST_F(RunMainPaths, DestinationThatCannotBeMadeEndsEarly) {
    drives.makeTree("S:\\", {"data\\"});
    drives.makeTree("e:\\", {"VEKcopy_drive_S=a file where the folder belongs"});
    EXPECT_EQ(runProject({"S:\\data"}), RunOutcome::EndedEarly);
    EXPECT_TRUE(host.hasLine("FATAL ERROR: Unable to create directory " + Dest));
}

// A drive that is not mapped (a volume that is not mounted) is refused before anything is made,
// with words that say so, not met later as a folder that cannot be created.
TEST_F(RunMainPaths, AnUnmappedDestinationDriveIsRefusedBeforeAnythingIsMade) {
    drives.makeTree("S:\\", {"data\\"});
    EXPECT_EQ(runProject({"S:\\data"}, "q:"), RunOutcome::Refused); // Q: is no drive
    const std::string text =
        "FATAL ERROR: The destination drive Q: does not exist! Please check the project and the "
        "drives.";
    EXPECT_TRUE(host.hasLine(text));
    EXPECT_TRUE(host.boxes.wasShown(text));
    EXPECT_FALSE(host.hasLine("FATAL ERROR: Unable to create directory q:\\VEKcopy_drive_S\\data"));
}

// --- cleaning questions ---

struct AnswerCase {
    bool yes;
};

class CleaningAnswers : public RunFixture, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(CleaningAnswers, ReadOnlyFileInASuperfluousFolder) {
    drives.makeTree("S:\\", {"data\\"});
    drives.makeTree(Dest, {"old\\ro.txt=12345678", "old\\other.txt=x", "old\\sub\\"});
    ASSERT_TRUE(platform::succeeded(platform::setReadOnly(Dest + "\\old\\ro.txt", true)));
    host.boxes.answerYes(); // the guard: the source holds no folder
    if (GetParam().yes)
        host.boxes.answerYes();
    const auto outcome = runProject({"S:\\data"});
    EXPECT_TRUE(host.hasLine("ERROR: unable to delete superfluous dir " + Dest + "\\old!!"));
    EXPECT_TRUE(host.boxes.wasShown(
        "ERROR: " + Dest + "\\old (8 bytes) not deleted for unknown reason! Continue anyway??"));
    EXPECT_EQ(drives.listTree(Dest), (std::vector<std::string>{"old\\", "old\\ro.txt"}));
    EXPECT_EQ(runwide.foldersremoved, 0);
    EXPECT_EQ(outcome, GetParam().yes ? RunOutcome::Completed : RunOutcome::EndedEarly);
    EXPECT_EQ(host.hasLine("User decides to continue"), GetParam().yes);
    EXPECT_EQ(host.hasLine("User stop"), !GetParam().yes);
}

TEST_P(CleaningAnswers, ReadOnlySuperfluousFolderIsAskedAbout) {
    drives.makeTree("S:\\", {"data\\"});
    drives.makeTree(Dest, {"old\\"});
    ASSERT_TRUE(platform::succeeded(platform::setReadOnly(Dest + "\\old", true)));
    const std::string text = "Fatal ERROR: " + Dest + "\\old not deleted as it is READONLY!";
    if (GetParam().yes)
        host.boxes.answerYes();
    const auto outcome = runProject({"S:\\data"});
    EXPECT_TRUE(host.hasLine(text));
    EXPECT_TRUE(
        host.boxes.wasShown(text + " Please make every item on destination writable!! Continue??"));
    EXPECT_EQ(outcome, GetParam().yes ? RunOutcome::Completed : RunOutcome::EndedEarly);
    EXPECT_TRUE(platform::folderExists(Dest + "\\old")); // removing a read-only folder fails
}

INSTANTIATE_TEST_SUITE_P(Answers, CleaningAnswers,
                         ::testing::Values(AnswerCase{true}, AnswerCase{false}));

// A source folder that cannot be looked at, opened or listed: its mirror's folders are kept.
TEST_F(RunMainPaths, UnreadableSourceCounterpartKeepsItsMirror) {
    drives.makeTree("S:\\", {"data\\locked\\", "data\\fine\\"});
    drives.makeTree(Dest, {"locked\\inner\\mine.txt=keep", "fine\\"});
    const std::string lockedHost = drives.host("S:\\data\\locked");
    platform::setFaultHook([lockedHost](platform::FsOp op, const std::string& path) {
        const bool looked = op == platform::FsOp::Attributes || op == platform::FsOp::OpenFolder ||
                            op == platform::FsOp::List;
        return looked && path == lockedHost ? platform::WinError::AccessDenied
                                            : platform::WinError::Success;
    });
    runProject({"S:\\data"});
    platform::setFaultHook({});
    EXPECT_EQ(drives.readFile(Dest + "\\locked\\inner\\mine.txt"), "keep");
    EXPECT_TRUE(host.hasLineStartingWith("ERROR: Unable to read folder S:\\data\\locked ("));
    EXPECT_EQ(runwide.foldersremoved, 0);
}

// --- the run log ---

TEST_P(CleaningAnswers, LogThatCannotBeCreated) {
    TSettings.loglocation = "L:\\missing";
    drives.makeTree("S:\\", {"data\\a\\"});
    const std::string question =
        "Unable to create log-file L:\\missing\\Veklogtmp.txt!!! Continue without log?";
    if (GetParam().yes)
        host.boxes.answerYes();
    const auto outcome = runProject({"S:\\data"});
    EXPECT_TRUE(host.boxes.wasShown(question));
    if (GetParam().yes) {
        EXPECT_EQ(outcome, RunOutcome::Completed);
        EXPECT_TRUE(engine.logGivenUp());
        EXPECT_FALSE(engine.options().log);
        EXPECT_EQ(std::count(host.events.begin(), host.events.end(), run::RunEvent::LogGivenUp), 1);
        EXPECT_TRUE(platform::folderExists(Dest + "\\a"));
    } else {
        EXPECT_EQ(outcome, RunOutcome::EndedEarly);
        EXPECT_FALSE(engine.logGivenUp());
        EXPECT_TRUE(engine.options().log); // still ticked: every later line tries again
        EXPECT_GT(host.boxes.count(), 1u);
        EXPECT_FALSE(platform::folderExists(Dest));
    }
}

// --- the emergency stop ---

TEST_P(CleaningAnswers, EscapeHeldDuringTheRun) {
    drives.makeTree("S:\\", {"data\\a\\b\\", "data\\c\\"});
    host.onInput = [this] {
        if (host.inputCalls == 2)
            host.escape = true;
    };
    if (GetParam().yes)
        host.boxes.answerYes();
    const auto outcome = runProject({"S:\\data"});
    ASSERT_FALSE(host.boxes.shown().empty());
    EXPECT_EQ(host.boxes.shown()[0].kind, platform::MsgKind::Warning);
    EXPECT_EQ(host.boxes.shown()[0].text, "You really want to stop the execution of the project");
    EXPECT_EQ(outcome, GetParam().yes ? RunOutcome::Stopped : RunOutcome::Completed);
    EXPECT_EQ(host.hasLine("Emergency stop executed by user... project not completely finished!!"),
              GetParam().yes);
    EXPECT_EQ(std::count(host.events.begin(), host.events.end(), run::RunEvent::Stopped),
              GetParam().yes ? 1 : 0);
    EXPECT_FALSE(runwide.running);
}

// --- texts ---

struct ElapsedCase {
    std::int64_t ms;
    const char* text;
};

class Elapsed : public ::testing::TestWithParam<ElapsedCase> {};

TEST_P(Elapsed, TruncatesHoursAndMinutesRoundsSecondsHalfToEven) {
    EXPECT_EQ(run::elapsedText(GetParam().ms), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Spans, Elapsed,
    ::testing::Values(ElapsedCase{0, "Elapsed time: 0 hours, 0 minutes and 0 seconds."},
                      ElapsedCase{59700, "Elapsed time: 0 hours, 0 minutes and 60 seconds."},
                      ElapsedCase{2500, "Elapsed time: 0 hours, 0 minutes and 2 seconds."},
                      ElapsedCase{3500, "Elapsed time: 0 hours, 0 minutes and 4 seconds."},
                      ElapsedCase{3723000, "Elapsed time: 1 hours, 2 minutes and 3 seconds."},
                      ElapsedCase{90061000, "Elapsed time: 25 hours, 1 minutes and 1 seconds."}));

struct DestdriveCase {
    const char* text;
    const char* defaultdest;
    const char* effective;
};

class Destdrive : public ::testing::TestWithParam<DestdriveCase> {};

TEST_P(Destdrive, ReadsDefaultAndSingleLetters) {
    EXPECT_EQ(run::effectiveDestdrive(GetParam().text, GetParam().defaultdest),
              GetParam().effective);
}

INSTANTIATE_TEST_SUITE_P(Texts, Destdrive,
                         ::testing::Values(DestdriveCase{"e", "F:\\B", "e:"},
                                           DestdriveCase{"e:", "F:\\B", "e:"},
                                           DestdriveCase{"<default>", "F:\\B", "F:\\B"},
                                           DestdriveCase{"<DEFAULT>", "F:\\B", "<DEFAULT>"},
                                           DestdriveCase{"", "F:\\B", ""},
                                           DestdriveCase{"1", "F:\\B", "1"}));

TEST(DateTimeText, LeavesOutMidnight) {
    const QDate day(2024, 3, 5);
    EXPECT_EQ(run::dateTimeText(QDateTime(day, QTime(0, 0))),
              QLocale::system().toString(day, QLocale::ShortFormat).toStdString());
    const std::string withTime = run::dateTimeText(QDateTime(day, QTime(13, 4, 5)));
    EXPECT_NE(withTime.find("13:04:05"), std::string::npos) << withTime;
}

} // namespace
