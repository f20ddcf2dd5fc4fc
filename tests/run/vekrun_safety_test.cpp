// The console runner on what must never pass: items that leave their mirror, settings on no
// drive, pipes in place of files, and runs with folders that could not be read.
#include "command_output.h"
#include "test_support/temp_drives.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Outcome {
    int status = -1; // 124: vekrun did not end within the guard below (it hung)
    std::string out; // standard output and standard error together
};

// A guard of a minute keeps a hanging runner from hanging the suite; it measures nothing.
// prefix: a command that starts the runner (prlimit), or empty.
Outcome vekrun(const std::string& prefix, const std::string& args) {
    const runtest::CommandOutput r = runtest::commandOutput(
        "timeout -s KILL 60 " + prefix + std::string(VEKRUN_PATH) + " " + args + " 2>&1");
    return Outcome{r.status, r.out};
}

Outcome vekrun(const std::string& args) {
    return vekrun(std::string(), args);
}

class VekrunSafety : public ::testing::Test {
  protected:
    testsupport::TempDrives drives;
    std::string ini;

    void SetUp() override {
        for (char letter : {'S', 'E', 'L'})
            drives.addDrive(letter);
        ini = drives.base() + "/vek.ini";
        writeIni("");
    }
    // [Drives] for S, E and L, the log on L:, and more lines.
    void writeIni(const std::string& more) {
        std::ofstream(ini) << "[Drives]\r\nS=" << drives.hostRoot('S')
                           << "\r\nE=" << drives.hostRoot('E') << "\r\nL=" << drives.hostRoot('L')
                           << "\r\n"
                           << more << "[Reporting]\r\nLog location=L:\r\n";
    }
    std::string project(const std::string& items) {
        const std::string path = drives.hostRoot('L') + "/p.vek";
        std::ofstream(path) << "vekproject=ok\r\ndestdrive=e:\r\ndestkind=HD\r\n" << items;
        return path;
    }
};

// ---- items that name a destination outside their mirror are refused at load ----------------

struct ItemCase {
    const char* name;
    std::string item;
    std::string userFolder; // a folder on E: with a user's file, which the item must not reach
};

class VekrunRefusedItem : public VekrunSafety, public ::testing::WithParamInterface<ItemCase> {};

TEST_P(VekrunRefusedItem, ExitsTwoAndTouchesNothing) {
    const ItemCase& c = GetParam();
    drives.makeTree("S:\\", {"x\\keep\\", "data\\keep\\"});
    drives.makeTree("E:\\", {c.userFolder + "\\other\\user.txt=mine"});
    const Outcome r =
        vekrun("--ini " + ini + " --answer yes " + project("item1=" + c.item + "\r\n"));
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_NE(r.out.find("Fatal error: Incorrect source path!"), std::string::npos) << r.out;
    EXPECT_EQ(drives.readFile("E:\\" + c.userFolder + "\\other\\user.txt"), "mine");
}

INSTANTIATE_TEST_SUITE_P(Items, VekrunRefusedItem,
                         ::testing::Values(ItemCase{"dotsWithSlashes", "S:/../x", "x"},
                                           ItemCase{"driveRelative", "S:data",
                                                    "VEKcopy_drive_Sdata"}),
                         [](const auto& tp) { return std::string(tp.param.name); });

// ---- a settings file on no drive still gives every setting ----------------------------------

TEST_F(VekrunSafety, SettingsFileOnNoDriveKeepsTheAllowedDrive) {
    fs::create_directories(drives.base() + "/croot");
    // C: is mapped elsewhere, so the settings file itself lies on no drive.
    writeIni("C=" + drives.base() + "/croot\r\n[Destination]\r\nAllowed drive=S\r\n");
    drives.makeTree("S:\\", {"data\\a\\"});
    const Outcome r = vekrun("--ini " + ini + " " + project("item1=S:\\data\r\n"));
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("Forbidden to write to drive e ! Please check options."),
              std::string::npos)
        << r.out;
    EXPECT_TRUE(drives.listTree("E:\\").empty());
}

// ---- pipes in place of the log, the settings file or the project ----------------------------

struct PipeCase {
    const char* name;
    const char* pipe; // which file is a pipe: "log", "ini" or "project"
    int status;
    std::string told;
};

class VekrunPipe : public VekrunSafety, public ::testing::WithParamInterface<PipeCase> {};

TEST_P(VekrunPipe, IsRefusedWithoutWaitingOnIt) {
    const PipeCase& c = GetParam();
    drives.makeTree("S:\\", {"data\\a\\"});
    std::string projectPath = project("item1=S:\\data\r\n");
    std::string iniPath = ini;
    const std::string which = c.pipe;
    if (which == "log") {
        ASSERT_EQ(mkfifo((drives.hostRoot('L') + "/Veklogtmp.txt").c_str(), 0666), 0);
    } else if (which == "ini") {
        iniPath = drives.base() + "/pipe.ini";
        ASSERT_EQ(mkfifo(iniPath.c_str(), 0666), 0);
    } else {
        projectPath = drives.hostRoot('L') + "/pipe.vek";
        ASSERT_EQ(mkfifo(projectPath.c_str(), 0666), 0);
    }
    const Outcome r = vekrun("--ini " + iniPath + " " + projectPath);
    EXPECT_EQ(r.status, c.status) << r.out;
    EXPECT_NE(r.out.find(c.told), std::string::npos) << r.out;
}

INSTANTIATE_TEST_SUITE_P(
    Files, VekrunPipe,
    ::testing::Values(PipeCase{"runLog", "log", 4,
                               "Unable to write to log-file L:\\Veklogtmp.txt. Probably disk full. "
                               "Continue without log? [No]"},
                      PipeCase{"settingsFile", "ini", 2,
                               "pipe.ini (it is a named pipe (FIFO), not a file)! Nothing is run."},
                      PipeCase{"project", "project", 2, "Access is denied."}),
    [](const auto& tp) { return std::string(tp.param.name); });

// ---- deep trees: a mirror path past the host's path limit, depth past the descriptor limit ---

// A source tree whose deepest folder has a host path too long for one path, while its
// mirror's path (shorter: the source drive lies deeper on the host) is not.
struct DeepCase {
    const char* name;
    int descriptors; // the runner's descriptor limit; 0: as it is
    int status;
    std::vector<std::string> told;
};

class VekrunDeepPath : public VekrunSafety, public ::testing::WithParamInterface<DeepCase> {
  protected:
    std::string m_parentOfLast;
    std::string m_last;

    void TearDown() override {
        // Too long for a path: removed through its parent's handle.
        if (m_last.empty())
            return;
        const int fd = open(m_parentOfLast.c_str(), O_DIRECTORY | O_RDONLY);
        if (fd >= 0) {
            unlinkat(fd, m_last.c_str(), AT_REMOVEDIR);
            close(fd);
        }
    }
};

TEST_P(VekrunDeepPath, IsMirroredOrReportedAsUnreadable) {
    const DeepCase& c = GetParam();
    const std::string sourceRoot = drives.hostRoot('S') + "/" + std::string(100, 'p');
    std::string folder = sourceRoot + "/d";
    fs::create_directories(folder);
    while (folder.size() + 201 < 4096) {
        folder += "/" + std::string(200, 'c');
        ASSERT_TRUE(fs::create_directory(folder));
    }
    m_parentOfLast = folder;
    m_last = std::string(4096 - folder.size() - 1 + 10, 'z');
    const int fd = open(folder.c_str(), O_DIRECTORY | O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(mkdirat(fd, m_last.c_str(), 0777), 0);
    close(fd);
    std::ofstream(ini) << "[Drives]\r\nS=" << sourceRoot << "\r\nE=" << drives.hostRoot('E')
                       << "\r\nL=" << drives.hostRoot('L')
                       << "\r\n[Reporting]\r\nLog location=L:\r\n";

    const std::string prefix = c.descriptors > 0
                                   ? "prlimit --nofile=" + std::to_string(c.descriptors) + " -- "
                                   : std::string();
    const Outcome r = vekrun(prefix, "--ini " + ini + " " + project("item1=S:\\d\r\n"));
    EXPECT_EQ(r.status, c.status) << r.out.substr(0, 2000);
    for (const auto& line : c.told)
        EXPECT_NE(r.out.find(line), std::string::npos) << line;
    if (c.status == 0) {
        EXPECT_EQ(r.out.find("Folders that could not be read"), std::string::npos);
        EXPECT_NE(r.out.find("dir " + m_last + " created in"), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Limits, VekrunDeepPath,
    ::testing::Values(
        // Each folder is opened inside its parent: no full path is ever resolved.
        DeepCase{"pathPastTheHostLimit", 0, 0, {}},
        // Hardly a descriptor to hold a folder: the item's own folders are held, and every
        // level below goes by its names from there, which no host path limit stops.
        DeepCase{"fewDescriptorsToHoldFolders", 12, 0, {}}),
    [](const auto& tp) { return std::string(tp.param.name); });

// A source deeper than the runner's descriptor limit is mirrored to its deepest folder: the
// levels past the limit go by their paths.
TEST_F(VekrunSafety, SourceDeeperThanTheDescriptorLimitIsMirroredWhole) {
    constexpr int Depth = 300;
    std::string relative = "data";
    for (int i = 0; i < Depth; ++i)
        relative += "/f";
    fs::create_directories(drives.hostRoot('S') + "/" + relative);
    const Outcome r =
        vekrun("prlimit --nofile=64 -- ", "--ini " + ini + " " + project("item1=S:\\data\r\n"));
    EXPECT_EQ(r.status, 0) << r.out.substr(0, 2000);
    EXPECT_TRUE(fs::is_directory(drives.hostRoot('E') + "/VEKcopy_drive_S/" + relative));
    EXPECT_NE(r.out.find("Folders copied minus folders removed is: " + std::to_string(Depth)),
              std::string::npos);
}

} // namespace
