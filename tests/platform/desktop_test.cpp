// The beep, the shell's open verb and the program's own path.
#include "platform/desktop.h"
#include "test_support/temp_drives.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

// One row: what is passed to shellOpen, what the opener must receive, and the result the caller
// gets.
struct OpenCase {
    const char* target;
    const char* expected; // "@" + text: below D:'s host root; nullptr: nothing is opened
    platform::WinError result;
};

// D: holds help\vekcopy.chm; the opener is a recorder.
class ShellOpen : public ::testing::TestWithParam<OpenCase> {
  protected:
    void SetUp() override {
        root = drives.addDrive('D');
        // The help folder exists as well as the file, so the table can tell a missing file in an
        // existing folder from a missing folder.
        drives.makeTree("D:\\", {"help\\vekcopy.chm"});
    }
    // The recorder refers to a vector local to the test body, so it must not outlive the test.
    void TearDown() override { platform::setShellOpenHandler({}); }
    testsupport::TempDrives drives;
    std::string root;
};

TEST_P(ShellOpen, HandsTheHostPathOrAddressToTheOpener) {
    std::vector<std::string> opened;
    platform::setShellOpenHandler([&](const std::string& t) { opened.push_back(t); });
    EXPECT_EQ(platform::shellOpen(GetParam().target), GetParam().result) << GetParam().target;
    const char* e = GetParam().expected;
    // For a refused target the error code alone is not enough; the opener must not have been
    // called either.
    if (!e) {
        EXPECT_TRUE(opened.empty()) << GetParam().target;
        return;
    }
    // An ASSERT, because the next line reads opened[0], which does not exist if nothing was
    // opened.
    ASSERT_EQ(opened.size(), 1u);
    // The drive root is known only at run time, so "@" stands in for it: "@/help/vekcopy.chm"
    // becomes root + "/help/vekcopy.chm", and a bare "@" is the root itself.
    EXPECT_EQ(opened[0], e[0] == '@' ? root + (e + 1) : std::string(e));
}

using platform::WinError;
INSTANTIATE_TEST_SUITE_P(
    Table, ShellOpen,
    ::testing::Values(OpenCase{"D:\\help\\vekcopy.chm", "@/help/vekcopy.chm", WinError::Success},
                      OpenCase{"d:\\", "@", WinError::Success},
                      OpenCase{"C:\\tmp", "/tmp", WinError::Success},
                      OpenCase{"https://example.org/a b?x=1", "https://example.org/a b?x=1",
                               WinError::Success},
                      OpenCase{"http://x", "http://x", WinError::Success},
                      OpenCase{"mailto:a@b.c", "mailto:a@b.c", WinError::Success},
                      OpenCase{"C://tmp", "/tmp", WinError::Success},
                      OpenCase{"D:\\help\\missing.chm", nullptr, WinError::FileNotFound},
                      OpenCase{"D:\\nohelp\\vekcopy.chm", nullptr, WinError::PathNotFound},
                      OpenCase{"Q:\\x", nullptr, WinError::PathNotFound},
                      OpenCase{"\\\\server\\share\\x", nullptr, WinError::BadNetPath}));

// Without xdg-open on the search path nothing can open anything: the shell's "no association".
TEST(ShellOpenChild, NoOpenerInstalledIsReported) {
    testsupport::TempDrives drives;
    const auto root = drives.addDrive('D');
    // A closing backslash makes a folder and "name=text" a file. The page really exists, so a
    // failure to open it cannot be put down to a missing file.
    drives.makeTree("D:\\", {"empty-bin\\", "page.html=<p>help</p>"});
    // getenv may return null, from which a std::string must not be built.
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (root + "/empty-bin").c_str(), 1);
    const auto document = platform::shellOpen("D:\\page.html");
    const auto address = platform::shellOpen("https://example.org/");
    // The environment belongs to the whole process, so the old search path goes back before
    // anything is checked.
    setenv("PATH", oldPath.c_str(), 1);
    EXPECT_EQ(document, WinError::NoAssociation);
    EXPECT_EQ(address, WinError::NoAssociation);
}

// Puts a script named xdg-open first on the search path. It records how many arguments it got and
// the first of them, which shows how the child was really started.
TEST(ShellOpenChild, TargetIsOneArgumentAndNoShellSeesIt) {
    testsupport::TempDrives drives;
    const auto root = drives.addDrive('D');
    const std::string bin = root + "/bin";
    fs::create_directory(bin);
    const std::string out = root + "/args.txt";
    {
        // The inner block closes the stream, so the whole script is on disk before it is made
        // executable and run.
        std::ofstream script(bin + "/xdg-open");
        // The script writes to args.txt.part and renames it when complete. The loop below waits
        // for args.txt to exist and so cannot read a half-written file.
        script << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > \"" << out << ".part\"\nmv \"" << out
               << ".part\" \"" << out << "\"\n";
    }
    fs::permissions(bin + "/xdg-open", fs::perms(0755));
    // A shell would split this name at the blank and the semicolon and run both touch commands.
    // Passed as a plain argument it is just a file name.
    const std::string name = "a b;$(touch pwned)`touch pwned2`.txt";
    drives.writeFile("D:\\" + name, "");
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    // The old search path is kept behind the new folder because the script itself needs mv.
    setenv("PATH", (bin + ":" + oldPath).c_str(), 1);
    const auto started = platform::shellOpen("D:\\" + name);
    setenv("PATH", oldPath.c_str(), 1);
    // The script may still be running when shellOpen returns, so the result is polled for up to
    // 200 times 50 ms, ten seconds.
    for (int i = 0; i < 200 && !fs::exists(out); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(started, platform::WinError::Success);
    std::ifstream in(out);
    std::stringstream ss;
    ss << in.rdbuf();
    // "1" is the argument count: the whole name arrived as one argument, character for character.
    EXPECT_EQ(ss.str(), "1\n" + root + "/" + name + "\n");
    // A command run by a shell would leave its file in that shell's working folder, so both the
    // drive's root and the test's own folder are checked.
    EXPECT_FALSE(fs::exists(root + "/pwned"));
    EXPECT_FALSE(fs::exists("pwned"));
    EXPECT_FALSE(fs::exists("pwned2"));
}

TEST(MessageBeep, GoesToTheInstalledHandlerAndIsSafeWithout) {
    int count = 0;
    platform::setBeepHandler([&] { ++count; });
    platform::messageBeep();
    platform::messageBeep();
    EXPECT_EQ(count, 2);
    platform::setBeepHandler({});
    // With no handler installed the call must simply return; the count stays at 2.
    platform::messageBeep();
    EXPECT_EQ(count, 2);
}

TEST(ProgramFile, IsThisExecutable) {
    const auto path = platform::programFileHostPath();
    // The name of the test executable, so renaming the build target means changing this line.
    EXPECT_EQ(fs::path(path).filename(), "platform_tests");
    EXPECT_TRUE(fs::exists(path));
}

} // namespace
