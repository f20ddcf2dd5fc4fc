// vekrun and the cleaning's safeguards: the guard's questions answered by --answer (a
// scheduled run with the default No never empties a mirror), the trash turned off for one run,
// the trash's fallback question, and the status line that only a terminal gets.
#include "command_output.h"
#include "test_support/temp_drives.h"
#include "vekrun_child.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <pty.h>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using testsupport::VekrunChild;

namespace {

const std::string Dest = "E:\\VEKcopy_drive_S\\data";

class VekrunGuard : public ::testing::Test {
  protected:
    testsupport::TempDrives drives;
    std::string data; // the home trash's data folder, beside the drives
    std::string project;

    void SetUp() override {
        for (char letter : {'S', 'E', 'L'})
            drives.addDrive(letter);
        data = drives.base() + ".data";
        fs::create_directories(data);
        project = drives.hostRoot('L') + "/p.vek";
        std::ofstream(project)
            << "vekproject=ok\r\ndestdrive=e:\r\ndestkind=HD\r\nitem1=S:\\data\r\n";
    }
    void TearDown() override { fs::remove_all(data); }
    // The settings file, with [Cleaning] lines of the case's.
    std::string ini(const std::string& cleaning = "") const {
        const std::string path = drives.base() + "/vek.ini";
        std::ofstream(path) << "[Drives]\r\nS=" << drives.hostRoot('S')
                            << "\r\nE=" << drives.hostRoot('E') << "\r\nL=" << drives.hostRoot('L')
                            << "\r\n[Reporting]\r\nLog location=L:\r\n[Destination]\r\nAllowed "
                               "drive=All\r\n[Cleaning]\r\n"
                            << cleaning;
        return path;
    }
    [[nodiscard]] std::string dataHome() const { return "XDG_DATA_HOME=" + data; }
};

struct GuardCase {
    const char* name;
    std::vector<std::string> source; // below S:\data
    std::vector<std::string> mirror; // below the destination
    std::string cleaning;            // [Cleaning] lines
    std::string question;
};

class VekrunGuardAnswers : public VekrunGuard,
                           public ::testing::WithParamInterface<std::tuple<GuardCase, bool>> {};

// --answer no (the default) keeps the mirror as it is and ends with status 3; yes cleans it.
TEST_P(VekrunGuardAnswers, KeepTheMirrorOnNo) {
    const auto& [c, yes] = GetParam();
    drives.makeTree("S:\\", {"data\\"});
    drives.makeTree("S:\\data", c.source);
    drives.makeTree(Dest, c.mirror);
    const auto before = drives.listTree(Dest);
    std::vector<std::string> args{"--ini", ini(c.cleaning)};
    if (yes)
        args.insert(args.end(), {"--answer", "yes"});
    args.push_back(project);
    VekrunChild run(args, VekrunChild::Out::Pipe, {dataHome()});
    const int status = run.finish();
    EXPECT_NE(run.err.find("Warning: " + c.question + (yes ? " [Yes]\n" : " [No]\n")),
              std::string::npos)
        << run.err;
    if (yes) {
        EXPECT_EQ(status, 0) << run.out << run.err;
        EXPECT_NE(drives.listTree(Dest), before);
    } else {
        EXPECT_EQ(status, 3) << run.out << run.err;
        EXPECT_EQ(drives.listTree(Dest), before);
        EXPECT_NE(run.out.find("Item S:\\data skipped: its mirror is kept as it is.\n"),
                  std::string::npos)
            << run.out;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Triggers, VekrunGuardAnswers,
    ::testing::Combine(
        ::testing::Values(
            GuardCase{"emptySource",
                      {"f.txt"},
                      {"a\\x.txt", "b\\"},
                      "",
                      "The source S:\\data is empty, but its mirror holds 2 folders with 1 of your "
                      "files. Remove them?"},
            GuardCase{"moreThanThePercent",
                      {"k\\", "l\\"},
                      {"k\\", "l\\", "old\\x.txt"},
                      "Guard percent=30\r\n",
                      "The run would remove 1 of the 3 folders in the mirror "
                      "e:\\VEKcopy_drive_S\\data, with 1 of your files. Remove them?"},
            GuardCase{"moreFilesThanTheLimit",
                      {"k\\", "l\\", "m\\"},
                      {"k\\", "l\\", "m\\", "old\\1", "old\\2", "old\\3"},
                      "Guard files=2\r\n",
                      "The run would remove 3 of your files, in 1 folder of the mirror "
                      "e:\\VEKcopy_drive_S\\data. Remove them?"}),
        ::testing::Bool()),
    [](const auto& tp) {
        return std::string(std::get<0>(tp.param).name) + (std::get<1>(tp.param) ? "Yes" : "No");
    });

// The trash is on by default; --no-trash removes for good in this one run.
TEST_F(VekrunGuard, NoTrashRemovesForGoodForOneRun) {
    for (const bool noTrash : {false, true}) {
        drives.makeTree("S:\\", {"data\\kept\\"});
        drives.makeTree(Dest, {"kept\\", "old\\notes.txt=mine"});
        std::vector<std::string> args{"--ini", ini()};
        if (noTrash)
            args.push_back("--no-trash");
        args.push_back(project);
        VekrunChild run(args, VekrunChild::Out::Pipe, {dataHome()});
        EXPECT_EQ(run.finish(), 0) << run.err;
        EXPECT_NE(run.out.find("e:\\VEKcopy_drive_S\\data\\old " +
                               std::string(noTrash ? "removed\n" : "moved to the trash\n")),
                  std::string::npos)
            << run.out;
        EXPECT_EQ(fs::exists(data + "/Trash/files/old/notes.txt"), !noTrash);
        fs::remove_all(data + "/Trash");
    }
}

// A volume whose trash cannot be had (its trash folder's name taken by a file): the question
// whether to remove for good, answered by --answer. Needs a private mount namespace.
TEST_F(VekrunGuard, TheTrashFallbackIsAnsweredByAnswer) {
    const std::string e = drives.hostRoot('E');
    const std::string prepare = "unshare -m sh -c 'mount -t tmpfs vekvolume \"" + e +
                                "\" && mkdir -p \"" + e + "/VEKcopy_drive_S/data/old\" \"" + e +
                                "/VEKcopy_drive_S/data/kept\" && echo x > \"" + e +
                                "/VEKcopy_drive_S/data/old/f.txt\" && touch \"" + e +
                                "/.Trash-$(id -u)\" && exec \"$0\" \"$@\"' ";
    if (runtest::commandOutput(prepare + "echo ok").out != "ok\n")
        GTEST_SKIP() << "SKIPPED: no private mount namespace (unshare -m) on this machine";
    drives.makeTree("S:\\", {"data\\kept\\"});
    const std::string settings = ini();
    for (const bool yes : {true, false}) {
        const auto r =
            runtest::commandOutput(dataHome() + " " + prepare + VEKRUN_PATH + " --ini " + settings +
                                   " --answer " + (yes ? "yes " : "no ") + project + " 2>&1");
        EXPECT_NE(r.out.find("e:\\VEKcopy_drive_S\\data\\old cannot be moved to the trash ("),
                  std::string::npos)
            << r.out;
        EXPECT_NE(r.out.find(". Remove it for good? [" + std::string(yes ? "Yes" : "No") + "]\n"),
                  std::string::npos)
            << r.out;
        if (yes) {
            EXPECT_EQ(r.status, 0) << r.out;
            EXPECT_NE(r.out.find("e:\\VEKcopy_drive_S\\data\\old removed\n"), std::string::npos);
        } else {
            EXPECT_EQ(r.status, 3) << r.out;
            EXPECT_NE(r.out.find("e:\\VEKcopy_drive_S\\data\\old kept: it could not be moved to "
                                 "the trash.\n"),
                      std::string::npos);
        }
    }
}

// ---- the status line -------------------------------------------------------------------------

// On a pipe, standard error gets no status line.
TEST_F(VekrunGuard, NoStatusLineOnAPipe) {
    drives.makeTree("S:\\", {"data\\a\\b\\", "data\\c\\"});
    VekrunChild run({"--ini", ini(), project}, VekrunChild::Out::Pipe, {dataHome()});
    EXPECT_EQ(run.finish(), 0) << run.err;
    EXPECT_TRUE(run.err.empty()) << run.err;
    EXPECT_EQ(run.out.find('\r'), std::string::npos);
}

// On a terminal (a pseudo-terminal here), one line rewritten in place and cleared at the end;
// the report lines still go to standard output.
TEST_F(VekrunGuard, StatusLineOnATerminal) {
    drives.makeTree("S:\\", {"data\\a\\b\\", "data\\c\\"});
    const std::string settings = ini();
    const std::string outFile = drives.base() + "/out.txt";
    int master = -1;
    const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Standard error stays the terminal; standard output goes to a file.
        std::FILE* out = std::freopen(outFile.c_str(), "w", stdout);
        if (!out)
            _exit(126);
        setenv("XDG_DATA_HOME", data.c_str(), 1);
        execl(VEKRUN_PATH, VEKRUN_PATH, "--ini", settings.c_str(), project.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    std::string terminal;
    char buffer[4096];
    for (ssize_t got; (got = read(master, buffer, sizeof buffer)) > 0;)
        terminal.append(buffer, static_cast<std::size_t>(got)); // ends with EIO once it closed
    close(master);
    int raw = 0;
    waitpid(pid, &raw, 0);
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << terminal;
    const std::string lineStart = "\r\x1b[K";
    const auto first = terminal.find(lineStart + "Folders done: ");
    EXPECT_NE(first, std::string::npos) << terminal;
    EXPECT_TRUE(terminal.ends_with(lineStart)) << terminal;        // cleared at the end
    EXPECT_EQ(terminal.find('\n'), std::string::npos) << terminal; // nothing else on it
    std::ifstream in(outFile);
    const std::string out{std::istreambuf_iterator<char>(in), {}};
    EXPECT_NE(out.find("dir a created in e:\\VEKcopy_drive_S\\data\n"), std::string::npos) << out;
}

} // namespace
