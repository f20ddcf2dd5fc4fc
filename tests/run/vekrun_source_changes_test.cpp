// vekrun with the source taken away while it runs (its contents moved elsewhere, or its volume
// unmounted lazily as a disk pulled out would be), at many moments of the run: with --no-trash
// and the default --answer no, no file of the user's in the mirror is lost, and a run that
// could not do all it would have done ends with status 3 and says why (or, when the copy meets
// a source folder gone, ends early with status 4, as it always did).
#include "test_support/temp_drives.h"
#include "vekrun_child.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/syscall.h>
#include <tuple>
#include <unistd.h>

namespace fs = std::filesystem;
using testsupport::VekrunChild;

namespace {

const std::string Dest = "E:\\VEKcopy_drive_S\\data";
constexpr int Folders = 10;

enum class How { Move, LazyUnmount };

// Every file below a host folder with its bytes.
std::map<std::string, std::string> filesBelow(const std::string& root) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        if (!e.is_regular_file())
            continue;
        std::ifstream in(e.path(), std::ios::binary);
        files[fs::relative(e.path(), root).string()] =
            std::string(std::istreambuf_iterator<char>(in), {});
    }
    return files;
}

class VekrunSourceGoes : public ::testing::TestWithParam<std::tuple<How, int>> {
  protected:
    testsupport::TempDrives drives;
    std::string source;
    bool mounted = false;

    void SetUp() override {
        for (char letter : {'S', 'E', 'L', 'X'})
            drives.addDrive(letter);
        drives.makeTree("S:\\", {"data\\"});
        source = drives.host("S:\\data");
        if (std::get<0>(GetParam()) == How::LazyUnmount) {
            // The child inherits this private mount namespace, and so sees the unmount.
            mounted = unshare(CLONE_NEWNS) == 0 &&
                      mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                      mount("tmpfs", source.c_str(), "tmpfs", 0, "size=16m") == 0;
        }
        std::vector<std::string> tree;
        std::vector<std::string> mirror{"old\\"};
        for (int i = 0; i < Folders; ++i) {
            const std::string d = "d" + std::to_string(i);
            tree.push_back(d + "\\x\\y\\");
            mirror.push_back(d + "\\note.txt=mine " + d);
            mirror.push_back(d + "\\x\\y\\deep.txt=deep " + d);
        }
        drives.makeTree("S:\\data", tree);
        drives.makeTree(Dest, mirror);
    }
    void TearDown() override {
        if (mounted)
            umount2(source.c_str(), MNT_DETACH);
    }

    std::string ini() const {
        const std::string path = drives.base() + "/vek.ini";
        std::ofstream(path) << "[Drives]\r\nS=" << drives.hostRoot('S')
                            << "\r\nE=" << drives.hostRoot('E') << "\r\nL=" << drives.hostRoot('L')
                            << "\r\n[Reporting]\r\nLog location=L:\r\n[Destination]\r\nAllowed "
                               "drive=All\r\n";
        return path;
    }
    std::string project() const {
        const std::string path = drives.hostRoot('L') + "/p.vek";
        std::ofstream(path) << "vekproject=ok\r\ndestdrive=e:\r\ndestkind=HD\r\nitem1=S:\\data\r\n";
        return path;
    }
    void takeTheSourceAway() {
        if (std::get<0>(GetParam()) == How::LazyUnmount) {
            mounted = false;
            ASSERT_EQ(umount2(source.c_str(), MNT_DETACH), 0);
            return;
        }
        const std::string away = drives.hostRoot('X') + "/away";
        fs::create_directories(away);
        for (const auto& e : fs::directory_iterator(source))
            fs::rename(e.path(), away + "/" + e.path().filename().string());
    }
};

TEST_P(VekrunSourceGoes, LosesNoFileOfTheUsers) {
    if (std::get<0>(GetParam()) == How::LazyUnmount && !mounted)
        GTEST_SKIP() << "SKIPPED: no private mount namespace (unshare) on this machine";
    const auto mirrorFiles = filesBelow(drives.host(Dest));
    const std::string hold = "VEKRUN_TEST_HOLD=" + std::to_string(std::get<1>(GetParam()));
    VekrunChild child({"--ini", ini(), "--no-trash", project()}, VekrunChild::Out::Pipe, {hold},
                      VEKRUN_HOOKED_PATH);
    const bool held = child.waitOnError("vekrun: held\n");
    if (held) {
        takeTheSourceAway();
        // To the thread that waits for it (the run's own, whose id is the process's), not to
        // whichever thread of the process the kernel would pick.
        ASSERT_EQ(syscall(SYS_tgkill, child.pid(), child.pid(), SIGUSR1), 0);
    }
    const int status = child.finish();
    EXPECT_EQ(filesBelow(drives.host(Dest)), mirrorFiles) << child.out;
    // 4: the copy met a source folder gone, which ends a run (it says which).
    EXPECT_TRUE(status == 0 || status == 3 || status == 4) << status << child.out << child.err;
    if (status == 4)
        EXPECT_NE(child.out.find("FATAL ERROR: Item S:\\data"), std::string::npos) << child.out;
    if (status == 3) {
        const bool told =
            child.out.find("Item S:\\data left as it is: its source ") != std::string::npos ||
            child.out.find("Items skipped, their mirrors kept as they were: 1") !=
                std::string::npos ||
            child.out.find("Superfluous folders left for the next run: ") != std::string::npos;
        EXPECT_TRUE(told) << child.out;
    }
    if (!held)
        GTEST_SKIP() << "the run ended before it came to the moment";
}

INSTANTIATE_TEST_SUITE_P(Moments, VekrunSourceGoes,
                         ::testing::Combine(::testing::Values(How::Move, How::LazyUnmount),
                                            ::testing::Values(1, 4, 12, 25, 40, 60, 90, 130)),
                         [](const auto& tp) {
                             return std::string(std::get<0>(tp.param) == How::Move
                                                    ? "move"
                                                    : "lazyUnmount") +
                                    "AtPoll" + std::to_string(std::get<1>(tp.param));
                         });

} // namespace
