// vekrun names the [Drives] lines it cannot use on standard error and runs on.
#include "test_support/temp_drives.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <sys/wait.h>

namespace {

TEST(VekrunDrives, UnusedDrivesLinesAreNamedOnStandardError) {
    testsupport::TempDrives drives;
    drives.addDrive('S');
    drives.addDrive('E');
    drives.makeTree("S:\\", {"data\\a\\"});
    const std::string ini = drives.base() + "/vek.ini";
    // The temporary stream closes at the end of the statement, so the settings are on disk before
    // vekrun starts. S and E are usable mappings, which the run needs to succeed despite the other
    // three lines.
    std::ofstream(ini) << "[Drives]\r\nS=" << drives.hostRoot('S')
                       << "\r\nE=" << drives.hostRoot('E') << "\r\nX:=relative\r\nH=~\r\nbad=/x\r\n"
                       << "[Destination]\r\nAllowed drive=All\r\n";
    const std::string project = drives.hostRoot('S') + "/p.vek";
    std::ofstream(project) << "vekproject=ok\r\ndestdrive=e:\r\ndestkind=HD\r\nitem1=S:\\data\r\n";

    // The order of redirections matters: standard error takes over the pipe first, then standard
    // output is discarded. Reversed, both would go to /dev/null.
    const std::string command =
        std::string(VEKRUN_PATH) + " --no-log --ini " + ini + " " + project + " 2>&1 >/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string err;
    char buffer[4096];
    // Reads until fread returns 0, so vekrun cannot block on a full pipe before pclose waits for
    // it.
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        err.append(buffer, got);
    const int raw = pclose(pipe);
    // An end by signal becomes -1, so it cannot pass for exit status 0.
    EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, 0) << err;
    for (const char* line : {"X:=relative", "H=~", "bad=/x"})
        EXPECT_NE(err.find(std::string("Warning: The [Drives] line \"") + line + "\" is not used"),
                  std::string::npos)
            << line << "\n"
            << err;
}

} // namespace
