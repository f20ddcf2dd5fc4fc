// The host-file reader and writer: a failed replacement leaves the old file whole and no
// temporary file behind; reading never waits on a FIFO; folders are made with their parents.
#include "case_name.h"
#include "platform/file_system.h"
#include "platform/host_files.h"
#include "test_support/temp_drives.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

using platform::FsOp;
using platform::WinError;

namespace {

// Runs the host-file functions on a real temporary folder that is also mapped as drive D, so a
// test acts through host paths under root and checks the outcome through the drive's tree and
// contents. Failures come from a fault hook that is asked about an operation and a host path:
// Success lets the step go on, another value makes it fail. The hook is not held by the fixture
// and captures test locals by reference, so TearDown clears it even when an ASSERT ends a test
// early.
class HostFilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        drives.addDrive('D');
        root = drives.hostRoot('D');
    }
    void TearDown() override { platform::setFaultHook({}); }

    [[nodiscard]] std::vector<std::string> tree() const { return drives.listTree("D:\\"); }
    // Keeps the setuid, setgid and sticky bits along with the permissions, and follows links. A
    // path that cannot be looked at gives 0, so a missing file fails the comparison with a nonzero
    // mode.
    static unsigned modeOf(const std::string& path) {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
    }

    testsupport::TempDrives drives;
    std::string root;
};

// One step made to fail: the hook answers op with injected, and the caller must get error, the
// errno for it.
struct FailCase {
    const char* name;
    FsOp op;
    WinError injected;
    int error;
};

class ReplaceFailure : public HostFilesTest, public ::testing::WithParamInterface<FailCase> {};

TEST_P(ReplaceFailure, LeavesTheOldFileWholeAndNoTemporaryFile) {
    const FailCase& c = GetParam();
    drives.makeTree("D:\\", {"dir\\", "dir\\target=old bytes"});
    const std::string target = root + "/dir/target";
    ::chmod(target.c_str(), 0640);
    // Holds the path named at each asking about the failing step. Exactly one entry, the target,
    // shows that the step was reached once and reported under the final name, not the temporary
    // one.
    std::vector<std::string> seen;
    platform::setFaultHook([&](FsOp op, const std::string& host) {
        if (op != c.op)
            return WinError::Success;
        seen.push_back(host);
        return c.injected;
    });
    // 0600 differs from the 0640 set above, so a mode put on the old file before the failure would
    // show.
    const platform::HostResult r = platform::replaceHostFile(target, "new bytes", 0600);
    platform::setFaultHook({});
    EXPECT_EQ(r.error, c.error);
    EXPECT_EQ(r.path, target);
    EXPECT_EQ(seen, std::vector<std::string>{target});
    EXPECT_EQ(drives.readFile("D:\\dir\\target"), "old bytes");
    EXPECT_EQ(modeOf(target), 0640u);
    // The whole drive is listed, so a leftover temporary file shows whatever its name.
    EXPECT_EQ(tree(), (std::vector<std::string>{"dir\\", "dir\\target"}));
}

// The cases follow a replacement from opening the temporary file to the rename over the target; a
// full disk at the write, for example, must come back as ENOSPC.
INSTANTIATE_TEST_SUITE_P(
    EveryStep, ReplaceFailure,
    ::testing::Values(FailCase{"temporaryFile", FsOp::OpenWrite, WinError::AccessDenied, EACCES},
                      FailCase{"write", FsOp::Write, WinError::DiskFull, ENOSPC},
                      FailCase{"mode", FsOp::SetAttributes, WinError::IoDevice, EIO},
                      FailCase{"rename", FsOp::Rename, WinError::SharingViolation, EBUSY}),
    CaseName());

TEST_F(HostFilesTest, ReplacementSetsTheModeOrKeepsTheOldOne) {
    drives.makeTree("D:\\", {"old=x"});
    const std::string old = root + "/old";
    ::chmod(old.c_str(), 0640);
    // With no mode given, the new file takes over the 0640 of the one it replaces.
    ASSERT_TRUE(platform::replaceHostFile(old, "kept mode").ok());
    EXPECT_EQ(modeOf(old), 0640u);
    ASSERT_TRUE(platform::replaceHostFile(old, "given mode", 0755).ok());
    EXPECT_EQ(modeOf(old), 0755u);
    EXPECT_EQ(drives.readFile("D:\\old"), "given mode");

    // umask can only be read by setting it, so the old value is put back at once. With a mask of
    // 022 the new file is expected to have 0666 & ~022 = 0644.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    // The explicit length keeps the null byte; built from the literal alone, the string would end
    // after "a".
    ASSERT_TRUE(platform::replaceHostFile(root + "/new", std::string("a\0b", 3)).ok());
    EXPECT_EQ(modeOf(root + "/new"), 0666u & ~static_cast<unsigned>(mask));
    EXPECT_EQ(drives.readFile("D:\\new"), std::string("a\0b", 3));
    EXPECT_EQ(tree(), (std::vector<std::string>{"new", "old"}));
}

TEST_F(HostFilesTest, ReplacementFollowsALinkAndKeepsIt) {
    drives.makeTree("D:\\", {"real\\", "real\\file=old"});
    std::filesystem::create_symlink(root + "/real/file", root + "/link");
    // A rename onto the link's own path would put a plain file in its place, so the link has to be
    // resolved first.
    ASSERT_TRUE(platform::replaceHostFile(root + "/link", "new").ok());
    EXPECT_TRUE(std::filesystem::is_symlink(root + "/link"));
    EXPECT_EQ(drives.readFile("D:\\real\\file"), "new");

    // A link to nothing is an error, and its target is not created, unlike a plain missing path.
    std::filesystem::create_symlink(root + "/nowhere", root + "/dangling");
    EXPECT_EQ(platform::replaceHostFile(root + "/dangling", "x").error, ENOENT);
    EXPECT_FALSE(std::filesystem::exists(root + "/nowhere"));
}

TEST_F(HostFilesTest, OnlyRegularFilesAreReplacedOrRead) {
    drives.makeTree("D:\\", {"folder\\"});
    ASSERT_EQ(::mkfifo((root + "/fifo").c_str(), 0644), 0);
    struct Case {
        const char* name;
        std::string path;
        int error;
    };
    const Case cases[] = {
        {"folder", root + "/folder", EISDIR},
        {"fifo", root + "/fifo", ENOTSUP},
        {"missing", root + "/missing", ENOENT},
        {"missingFolder", root + "/nowhere/file", ENOENT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Old contents in the output string must be gone after a failed read too.
        std::string text = "stale";
        // A FIFO without a writer would block a plain read for good.
        const platform::HostResult read = platform::readHostFile(c.path, text);
        EXPECT_EQ(read.error, c.error);
        EXPECT_EQ(read.path, c.path);
        EXPECT_EQ(text, "");
        // Replacing "missing" would create it, so the ENOENT cases are left out here; the one with
        // no parent folder is checked after the loop.
        if (c.error != ENOENT) {
            EXPECT_EQ(platform::replaceHostFile(c.path, "x").error, c.error);
        }
    }
    EXPECT_EQ(platform::replaceHostFile(root + "/nowhere/file", "x").error, ENOENT);
    EXPECT_EQ(tree(), (std::vector<std::string>{"fifo", "folder\\"}));
}

TEST_F(HostFilesTest, ReadingAsksTheFaultHook) {
    drives.makeTree("D:\\", {"f=data"});
    platform::setFaultHook([&](FsOp op, const std::string& host) {
        return op == FsOp::OpenRead && host == root + "/f" ? WinError::IoDevice : WinError::Success;
    });
    std::string text;
    EXPECT_EQ(platform::readHostFile(root + "/f", text).error, EIO);
    platform::setFaultHook({});
    ASSERT_TRUE(platform::readHostFile(root + "/f", text).ok());
    EXPECT_EQ(text, "data");
}

TEST_F(HostFilesTest, FoldersAreMadeWithTheirParentsAndReported) {
    drives.makeTree("D:\\", {"a\\", "file=x"});
    std::vector<std::string> made;
    ASSERT_TRUE(platform::makeHostFolders(root + "/a/b/c/", 0700, &made).ok());
    // Parents come before children, "a" is left out because it was there already, and the trailing
    // slash adds no entry.
    EXPECT_EQ(made, (std::vector<std::string>{root + "/a/b", root + "/a/b/c"}));
    made.clear();
    ASSERT_TRUE(platform::makeHostFolders(root + "/a/b", 0700, &made).ok());
    EXPECT_TRUE(made.empty()) << "nothing made when the folder is there";

    const platform::HostResult blocked = platform::makeHostFolders(root + "/file/x/y", 0700, &made);
    EXPECT_EQ(blocked.error, ENOTDIR);
    // The path names the component in the way, not the folder asked for.
    EXPECT_EQ(blocked.path, root + "/file");
    EXPECT_TRUE(made.empty());

    platform::setFaultHook([&](FsOp op, const std::string& host) {
        return op == FsOp::CreateFolder && host == root + "/n/o" ? WinError::AccessDenied
                                                                 : WinError::Success;
    });
    // "n" is made, "n/o" is refused, and "p" is not reached; the caller learns both what failed
    // and what now exists.
    const platform::HostResult denied = platform::makeHostFolders(root + "/n/o/p", 0700, &made);
    EXPECT_EQ(denied.error, EACCES);
    EXPECT_EQ(denied.path, root + "/n/o");
    EXPECT_EQ(made, std::vector<std::string>{root + "/n"}) << "what was made before is told";
}

} // namespace
