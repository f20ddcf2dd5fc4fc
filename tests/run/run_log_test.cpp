// The run log held open for a run: a log file removed, renamed away or replaced in the middle of
// a run, and a log that stops taking lines in the middle of a run.
#include "platform/file_system.h"
#include "run_test_host.h"

#include <filesystem>
#include <fstream>
#include <functional>

using namespace runtest;
using run::RunOutcome;

namespace fs = std::filesystem;

namespace {

const std::string Log = "L:\\Veklogtmp.txt";

class RunLogMidRun : public RunFixture {
  protected:
    // A tree whose run reports a line per folder, so that lines come after any event.
    void makeSource() {
        drives.makeTree("S:\\", {"data\\a\\", "data\\b\\", "data\\c\\", "data\\d\\", "data\\e\\"});
    }
    // Runs the project and calls event once, in the middle of the copy; answers the number of
    // report lines shown before it.
    std::size_t runWithEvent(const std::function<void()>& event, RunOutcome& outcome) {
        std::size_t linesBefore = 0;
        host.onInput = [&] {
            if (host.inputCalls != 4)
                return;
            linesBefore = host.lines.size();
            event();
        };
        outcome = runProject({"S:\\data"});
        host.onInput = {};
        return linesBefore;
    }
    std::string linesAsLog(std::size_t from, std::size_t to) const {
        std::string text;
        for (std::size_t i = from; i < to && i < host.lines.size(); ++i)
            text += host.lines[i] + "\r\n";
        return text;
    }
    std::string logHost() const { return drives.host(Log); }
};

// What is done to the log file mid-run, and what the file at the log's path then starts with.
struct ChangeCase {
    const char* name;
    std::function<void(const std::string& logHost, const std::string& folder)> change;
    std::string keptAtPath; // what the file at the log's path holds before the later lines
    bool earlierLinesMoved; // the earlier lines are in old.txt beside it
};

class LogChangedMidRun : public RunLogMidRun, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(LogChangedMidRun, LaterLinesGoToTheFileAtTheLogsPath) {
    const ChangeCase& c = GetParam();
    makeSource();
    const std::string folder = drives.hostRoot('L');
    RunOutcome outcome{};
    const std::size_t before = runWithEvent([&] { c.change(logHost(), folder); }, outcome);
    ASSERT_EQ(outcome, RunOutcome::Completed);
    ASSERT_GT(before, 0u);
    ASSERT_LT(before, host.lines.size());
    EXPECT_TRUE(host.boxes.shown().empty());
    EXPECT_EQ(logText(), c.keptAtPath + linesAsLog(before, host.lines.size()));
    if (c.earlierLinesMoved) {
        EXPECT_EQ(drives.readFile("L:\\old.txt"), linesAsLog(0, before));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Changes, LogChangedMidRun,
    ::testing::Values(
        ChangeCase{"removed", [](const std::string& log, const std::string&) { fs::remove(log); },
                   "", false},
        ChangeCase{"renamedAway",
                   [](const std::string& log, const std::string& folder) {
                       fs::rename(log, folder + "/old.txt");
                   },
                   "", true},
        ChangeCase{"replaced",
                   [](const std::string& log, const std::string& folder) {
                       fs::rename(log, folder + "/old.txt");
                       {
                           std::ofstream other(folder + "/other.txt", std::ios::binary);
                           other << "cropped\r\n";
                       }
                       fs::rename(folder + "/other.txt", log);
                   },
                   "cropped\r\n", true}),
    [](const auto& tp) { return std::string(tp.param.name); });

// How the log stops taking lines mid-run: the layer's fault hook fails every write to it, or
// the file at its path becomes the host's always-full device.
struct FailCase {
    const char* name;
    bool devFull;
    bool yes;
};

class LogWriteFailsMidRun : public RunLogMidRun, public ::testing::WithParamInterface<FailCase> {
  protected:
    void TearDown() override {
        platform::setFaultHook({});
        RunLogMidRun::TearDown();
    }
};

TEST_P(LogWriteFailsMidRun, AsksAsForAFullDisk) {
    const FailCase& c = GetParam();
    makeSource();
    const std::string folder = drives.hostRoot('L');
    const std::string logHostPath = logHost();
    bool failing = false;
    platform::setFaultHook([&](platform::FsOp op, const std::string& path) {
        return failing && op == platform::FsOp::Write && path == logHostPath
                   ? platform::WinError::DiskFull
                   : platform::WinError::Success;
    });
    if (c.yes)
        host.boxes.answerYes();
    RunOutcome outcome{};
    const std::size_t before = runWithEvent(
        [&] {
            if (c.devFull) {
                fs::rename(logHostPath, folder + "/old.txt");
                fs::create_symlink("/dev/full", logHostPath);
            } else {
                failing = true;
            }
        },
        outcome);
    platform::setFaultHook({});

    ASSERT_FALSE(host.boxes.shown().empty());
    EXPECT_EQ(host.boxes.shown()[0].kind, platform::MsgKind::Error);
    EXPECT_EQ(host.boxes.shown()[0].text,
              "Unable to write to log-file " + Log + ". Probably disk full. Continue without log?");
    // The first line after the change is the one that failed: the answer's line comes before it.
    ASSERT_LT(before, host.lines.size());
    EXPECT_EQ(host.lines[before], c.yes ? "Unable to write to log-file. Continue without log."
                                        : "Unable to write to log-file. User decides to halt");
    EXPECT_EQ(drives.readFile(c.devFull ? "L:\\old.txt" : Log), linesAsLog(0, before));
    if (c.yes) {
        EXPECT_EQ(outcome, RunOutcome::Completed);
        EXPECT_FALSE(engine.options().log);
        EXPECT_TRUE(engine.logGivenUp());
        EXPECT_EQ(host.boxes.count(), 1u);
    } else {
        EXPECT_EQ(outcome, RunOutcome::EndedEarly);
        EXPECT_TRUE(engine.options().log); // still ticked: every later line tries again
    }
}

INSTANTIATE_TEST_SUITE_P(Failures, LogWriteFailsMidRun,
                         ::testing::Values(FailCase{"faultHookYes", false, true},
                                           FailCase{"faultHookNo", false, false},
                                           FailCase{"devFullYes", true, true},
                                           FailCase{"devFullNo", true, false}),
                         [](const auto& tp) { return std::string(tp.param.name); });

} // namespace
