// The console runner as a program: its arguments, its output and its exit status.
#include "command_output.h"
#include "test_support/temp_drives.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>

namespace fs = std::filesystem;

namespace {

// Checks the console runner from the outside: the fixture lays out drives S, E and L with an ini
// file that maps them, a test writes a project file, and runVekrun starts the program and hands
// back its exit status and standard output. The mirror and the log are then looked for on the host
// disk. A table ties bad or unusual input to its exit status. The last test instead runs the
// engine inside the test process, so it sets up and puts back the global settings, run state and
// signal handlers itself.
struct Result {
    int status = -1;
    std::string out;
};

Result runVekrun(const std::string& args) {
    // Standard error is dropped, so out holds standard output alone; the check that "--volume
    // none" prints nothing relies on that.
    const runtest::CommandOutput r =
        runtest::commandOutput(std::string(VEKRUN_PATH) + " " + args + " 2>/dev/null");
    return Result{r.status, r.out};
}

class Vekrun : public ::testing::Test {
  protected:
    testsupport::TempDrives drives;
    std::string ini;

    void SetUp() override {
        drives.addDrive('S');
        drives.addDrive('E');
        drives.addDrive('L');
        // f.txt lies beside data, not in it: the fileItem case names it as an item, while the
        // mirroring tests copy folders only.
        drives.makeTree("S:\\", {"data\\a\\b\\", "data\\c\\", "f.txt"});
        ini = drives.base() + "/vek.ini";
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the program is started to read it.
        std::ofstream(ini)
            << "[Drives]\r\nS=" << drives.hostRoot('S') << "\r\nE=" << drives.hostRoot('E')
            << "\r\nL=" << drives.hostRoot('L')
            << "\r\n[Reporting]\r\nLog location=L:\r\n[Destination]\r\nAllowed drive=All\r\n";
    }
    // Returns the host path, not the L: path, because the program gets it on its command line.
    // Here too the temporary stream closes the file before the return.
    std::string project(const std::string& name, const std::string& text) {
        const std::string path = drives.hostRoot('L') + "/" + name;
        std::ofstream(path) << text;
        return path;
    }
    std::string args(const std::string& rest) { return "--ini " + ini + " " + rest; }
};

TEST_F(Vekrun, CompletedRunMirrorsAndExitsZero) {
    const auto p =
        project("p.vek", "vekproject=ok\r\ndestdrive=e:\r\ndestkind=HD\r\nitem1=S:\\data\r\n");
    const Result r = runVekrun(args(p));
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(fs::is_directory(drives.hostRoot('E') + "/VEKcopy_drive_S/data/a/b"));
    // The drive letter is in lower case because the message repeats destdrive as the project file
    // spells it.
    EXPECT_NE(r.out.find("dir b created in e:\\VEKcopy_drive_S\\data\\a\n"), std::string::npos)
        << r.out;
    EXPECT_EQ(r.out.find("getting into dir"), std::string::npos);
    EXPECT_TRUE(fs::exists(drives.hostRoot('L') + "/Veklogtmp.txt"));
}

TEST_F(Vekrun, VolumeAndLogOptions) {
    const auto p =
        project("p.vek", "vekproject=ok\r\ndestdrive=e:\r\ndestkind=HD\r\nitem1=S:\\data\r\n");
    Result r = runVekrun(args("--volume extended --no-log " + p));
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("getting into dir"), std::string::npos);
    // Must be checked before the second run below, which is started without --no-log.
    EXPECT_FALSE(fs::exists(drives.hostRoot('L') + "/Veklogtmp.txt"));
    r = runVekrun(args("--volume none " + p));
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.out.empty());
}

struct ExitCase {
    const char* name;
    const char* projectText; // empty: no project file written
    const char* options;
    int status;
};

class VekrunExit : public Vekrun, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(VekrunExit, Status) {
    const auto& c = GetParam();
    std::string path = drives.hostRoot('L') + "/missing.vek";
    // An empty text leaves path at missing.vek, which is not written, and so makes the
    // missingProject case.
    if (*c.projectText)
        path = project("x.vek", c.projectText);
    EXPECT_EQ(runVekrun(args(std::string(c.options) + " " + path)).status, c.status);
}

// Status 2 goes with arguments or a project file that cannot be used, 1 with a missing source or
// an empty destination, 4 with an item that is a file. A project without items is no error and
// ends with 0. The marker is matched by case: "vekproject=OK" gives 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, VekrunExit,
    ::testing::Values(
        ExitCase{"badVolume", "vekproject=ok\r\n", "--volume loud", 2},
        ExitCase{"badAnswer", "vekproject=ok\r\n", "--answer maybe", 2},
        ExitCase{"unknownOption", "vekproject=ok\r\n", "--fast", 2},
        ExitCase{"missingProject", "", "", 2}, ExitCase{"noProject", "vekproject=OK\r\n", "", 2},
        ExitCase{"itemWithoutDrive", "vekproject=ok\r\ndestdrive=e:\r\nitem1=\\\\server\\share\r\n",
                 "", 2},
        ExitCase{"missingSource", "vekproject=ok\r\ndestdrive=e:\r\nitem1=S:\\nope\r\n", "", 1},
        ExitCase{"fileItem", "vekproject=ok\r\ndestdrive=e:\r\nitem1=S:\\f.txt\r\n", "", 4},
        ExitCase{"emptyDestination", "vekproject=ok\r\ndestdrive=\r\nitem1=S:\\data\r\n", "", 1},
        ExitCase{"noItems", "vekproject=ok\r\ndestdrive=e:\r\n", "", 0},
        ExitCase{"answered", "vekproject=ok\r\ndestdrive=e:\r\nitem1=S:\\data\r\n", "--answer yes",
                 0}),
    [](const auto& tc) { return std::string(tc.param.name); });

TEST_F(Vekrun, NoArgumentsIsAUsageError) {
    EXPECT_EQ(runVekrun("").status, 2);
}

} // namespace

// Ctrl+C in the console is the emergency stop, taken without a question.
#include "run/console_host.h"
#include "run/run_engine.h"
#include "run/run_state.h"
#include "stored/project_file.h"
#include "stored/settings.h"

#include <csignal>

namespace {

TEST(ConsoleInterrupt, StopsTheRunAtOnce) {
    testsupport::TempDrives drives;
    for (char letter : {'S', 'E', 'L'})
        drives.addDrive(letter);
    drives.makeTree("S:\\", {"data\\a\\b\\", "data\\c\\"});
    drives.writeFile("L:\\p.vek", stored::ProjectFile::compose("e:", "HD", {"S:\\data"}));
    // No ini file is read in this test, so the globals the engine works from are filled by hand,
    // and runwide is reset so that nothing of an earlier run remains.
    TSettings = stored::Settings{};
    TSettings.loglocation = "L:";
    TSettings.alloweddrive = "All";
    runwide = RunWideState{};

    run::ConsoleDialogs dialogs(false);
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    // The handler has to be in place before the signal is raised, since the default action of
    // SIGINT would end the test program. raise returns only after the handler has run, so the flag
    // can be read at once.
    run::ConsoleHost::catchInterrupt();
    std::raise(SIGINT);
    ASSERT_TRUE(run::ConsoleHost::interrupted());
    // The host is made after the interrupt and the run must still end as Stopped: making a host
    // does not forget an interrupt already taken.
    run::ConsoleHost host(dialogs, out);
    run::RunEngine engine(host);
    engine.setOptions({run::Volume::Normal, false, false});
    EXPECT_EQ(engine.run("L:\\p.vek", {"S:\\data"}, {"e:\\VEKcopy_drive_S\\data"}),
              run::RunOutcome::Stopped);
    // Signal handlers belong to the whole process, so the defaults go back for the tests that
    // follow.
    for (const int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE})
        std::signal(s, SIG_DFL);

    // A stream that was written to must be repositioned before it is read.
    std::rewind(out);
    std::string text;
    char buffer[4096];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, out)) > 0)
        text.append(buffer, got);
    std::fclose(out);
    EXPECT_NE(text.find("Emergency stop executed by user... project not completely finished!!\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("Elapsed time: "), std::string::npos);
    // The stop came before the first folder was made, so the deepest one must be absent.
    EXPECT_FALSE(fs::exists(drives.hostRoot('E') + "/VEKcopy_drive_S/data/a/b"));
    runwide = RunWideState{};
}

} // namespace
