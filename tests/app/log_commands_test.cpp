/*
 * Checks cropping and emptying of the log against files on a scratch drive D:, with the dialogs
 * replaced by a script that records each text shown. A crop is expected to keep the log from its
 * last line containing the marker and to leave no temporary file behind. The table covers log
 * contents, while the single tests make one step fail, through a read-only flag or a fault hook,
 * and check which text appears and what the log then holds. A hook stays set after the call it was
 * meant for, so each test that sets one clears it before its checks.
 */
#include "app/log_commands.h"
#include "platform/file_system.h"
#include "test_support/scripted_dialogs.h"
#include "test_support/temp_drives.h"

#include <gtest/gtest.h>

namespace {

// Both paths lie in the folder the tests pass to the commands. The commands get only the folder,
// so these file names must match the ones they add themselves.
const std::string Log = "D:\\Logs\\Veklogtmp.txt";
const std::string Temp = "D:\\Logs\\croplog.tmp";

class LogCommandsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        drives.addDrive('D');
        drives.makeTree("D:\\", {"Logs\\"});
    }
    testsupport::TempDrives drives;
    testsupport::ScriptedDialogs dialogs;
};

// One crop: the log before, the log after and the exact dialog texts. An empty message list means
// the crop must stay silent.
struct CropCase {
    const char* name;
    std::string log;
    std::string expected; // the log afterwards
    std::vector<std::string> messages;
};

class CropTest : public LogCommandsTest, public ::testing::WithParamInterface<CropCase> {};

// The temporary file must be gone in each case, also when the log was refused as invalid.
TEST_P(CropTest, KeepsTheLastRun) {
    const auto& c = GetParam();
    drives.writeFile(Log, c.log);
    app::cropLog("D:\\Logs", dialogs);
    EXPECT_EQ(drives.readFile(Log), c.expected);
    EXPECT_EQ(dialogs.texts(), c.messages);
    EXPECT_FALSE(platform::fileExists(Temp));
}

const std::string Run1 = "Start time: 01-02-2024 10:00:00\r\nFROM: C:\\A\r\nEnd\r\n";
const std::string Run2 = "Start time: 02-02-2024 11:00:00\r\nFROM: C:\\B\r\nEnd\r\n";

// The marker is "Start time" in exactly this case, anywhere in a line, and the whole line is kept:
// "a note: Start time was late" starts the kept part at "a note". Kept lines are written with CR
// LF, so "Start time: 2\ny\n" becomes "Start time: 2\r\ny\r\n", and a last line without a line end
// gains one. Without a marker the log stays as it was and the error is shown.
INSTANTIATE_TEST_SUITE_P(
    Cases, CropTest,
    ::testing::Values(
        CropCase{"twoRuns", Run1 + Run2, Run2, {}}, CropCase{"oneRun", Run1, Run1, {}},
        CropCase{"markerInsideALine",
                 Run1 + "a note: Start time was late\r\nmore\r\n",
                 "a note: Start time was late\r\nmore\r\n",
                 {}},
        CropCase{
            "markerIsTheLastLineWithoutLineEnd", Run1 + "Start time: x", "Start time: x\r\n", {}},
        CropCase{
            "bareLineFeeds", "Start time: 1\nx\nStart time: 2\ny\n", "Start time: 2\r\ny\r\n", {}},
        CropCase{"markerInOtherCaseDoesNotCount",
                 Run1 + "start time: 3\r\n",
                 Run1 + "start time: 3\r\n",
                 {}},
        CropCase{"emptyLog", "", "", {"Error: invalid log file! Exit..."}},
        CropCase{"noMarker", "line\r\n", "line\r\n", {"Error: invalid log file! Exit..."}}),
    [](const auto& tp) { return std::string(tp.param.name); });

TEST_F(LogCommandsTest, CropWithoutALogSaysSo) {
    app::cropLog("D:\\Logs", dialogs);
    EXPECT_EQ(dialogs.texts(), std::vector<std::string>{"There is no log-file yet."});
    EXPECT_FALSE(platform::fileExists(Log));
}

TEST_F(LogCommandsTest, ALogThatCannotBeReplacedIsLeftWhole) {
    drives.writeFile(Log, Run1 + Run2);
    // Asserted, because without the read-only flag the crop would simply succeed and the test
    // would show nothing about a failed replacement.
    ASSERT_EQ(platform::setReadOnly(Log, true), platform::WinError::Success);
    app::cropLog("D:\\Logs", dialogs);
    ASSERT_EQ(platform::setReadOnly(Log, false), platform::WinError::Success);
    EXPECT_EQ(drives.readFile(Log), Run1 + Run2);
    EXPECT_TRUE(dialogs.wasShown("Unable to crop the log file " + Log + ". It is left as it was."));
    EXPECT_FALSE(platform::fileExists(Temp));
}

TEST_F(LogCommandsTest, ATemporaryFileThatCannotBeWrittenLeavesTheLog) {
    drives.writeFile(Log, Run1 + Run2);
    const std::string tempHost = drives.host(Temp);
    // Fails both the opening and the writing of the temporary file, so it does not matter which of
    // them the crop reaches first. Other paths get Success and behave normally.
    platform::setFaultHook([tempHost](platform::FsOp op, const std::string& host) {
        const bool temp =
            host.rfind(tempHost, 0) == 0 || host.find("croplog.tmp") != std::string::npos;
        return temp && (op == platform::FsOp::Write || op == platform::FsOp::OpenWrite)
                   ? platform::WinError::DiskFull
                   : platform::WinError::Success;
    });
    app::cropLog("D:\\Logs", dialogs);
    platform::setFaultHook({});
    EXPECT_EQ(drives.readFile(Log), Run1 + Run2);
    EXPECT_TRUE(dialogs.wasShown("Cannot create file " + Temp));
    EXPECT_FALSE(platform::fileExists(Temp));
}

// The delete comes after the log has been replaced. So a denied delete still leaves the cropped
// log, here Run2 alone, and the only text asks the user to remove the leftover file.
TEST_F(LogCommandsTest, ATemporaryFileThatStaysIsReported) {
    drives.writeFile(Log, Run1 + Run2);
    platform::setFaultHook([](platform::FsOp op, const std::string& host) {
        return op == platform::FsOp::DeleteFile && host.find("croplog.tmp") != std::string::npos
                   ? platform::WinError::AccessDenied
                   : platform::WinError::Success;
    });
    app::cropLog("D:\\Logs", dialogs);
    platform::setFaultHook({});
    EXPECT_EQ(drives.readFile(Log), Run2);
    EXPECT_EQ(dialogs.texts(), std::vector<std::string>{"was unable to delete temporary file " +
                                                        Temp + " Please do it manually"});
}

// The first call finds no log and creates one; the second finds Run1 and cuts it to nothing. Both
// report the same text.
TEST_F(LogCommandsTest, EmptyCreatesOrTruncatesTheLog) {
    app::emptyLog("D:\\Logs", dialogs);
    EXPECT_TRUE(platform::fileExists(Log));
    drives.writeFile(Log, Run1);
    app::emptyLog("D:\\Logs", dialogs);
    EXPECT_EQ(drives.readFile(Log), "");
    // The extra parentheses keep the commas inside the braces from being taken as separate macro
    // arguments.
    EXPECT_EQ(dialogs.texts(), (std::vector<std::string>{"Log file emptied", "Log file emptied"}));
}

TEST_F(LogCommandsTest, EmptyInAMissingFolderReportsTheError) {
    app::emptyLog("D:\\NoSuchFolder", dialogs);
    EXPECT_EQ(dialogs.texts(),
              std::vector<std::string>{"Cannot create file D:\\NoSuchFolder\\Veklogtmp.txt"});
}

// CR LF, a lone LF and a lone CR each end one line. A line end at the very end opens no further
// line, so "a\r\n\r\n" gives "a" and one empty line, not two.
TEST(LogLines, SplitLikeTheLogIsRead) {
    EXPECT_EQ(app::textLines("a\r\nb\nc\rd"), (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(app::textLines("a\r\n\r\n"), (std::vector<std::string>{"a", ""}));
    EXPECT_TRUE(app::textLines("").empty());
}

} // namespace
