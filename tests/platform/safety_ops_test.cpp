// Operations the data-safety rules lean on: pipes refused without waiting, folder identities
// along the real ancestry, and listings that can show the names a Windows path cannot hold.
#include "platform/file_system.h"
#include "platform/profile.h"
#include "test_support/temp_drives.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sys/stat.h>

namespace fs = std::filesystem;
using platform::WinError;

namespace {

class SafetyOps : public ::testing::Test {
  protected:
    testsupport::TempDrives drives;
    std::string root = drives.addDrive('D');
};

TEST_F(SafetyOps, APipeIsRefusedByEveryWayInWithoutWaiting) {
    // Nothing ever opens the other end of this pipe, so a plain blocking open for reading or
    // writing would wait for ever. A broken refusal would therefore show up as a hanging test, not
    // as a failed check.
    ASSERT_EQ(mkfifo((root + "/pipe").c_str(), 0666), 0);
    EXPECT_EQ(platform::appendToFile("D:\\pipe", "line\r\n"), WinError::AccessDenied);
    platform::File f;
    EXPECT_EQ(f.open("D:\\pipe", platform::File::Mode::Read), WinError::AccessDenied);
    EXPECT_EQ(f.open("D:\\pipe", platform::File::Mode::ReadWrite), WinError::AccessDenied);
    std::string text;
    EXPECT_NE(platform::readWholeFile("D:\\pipe", text), WinError::Success);
    EXPECT_EQ(platform::getPrivateProfileString("S", "k", "default", "D:\\pipe"), "default");
    // The Host variants take the host path itself and not a drive path, so they need checks of
    // their own.
    EXPECT_EQ(platform::getPrivateProfileStringHost("S", "k", "default", root + "/pipe"),
              "default");
    EXPECT_TRUE(platform::readProfileSectionHost(root + "/pipe", "Drives").empty());
    EXPECT_NE(platform::writePrivateProfileString("S", "k", "v", "D:\\pipe"), WinError::Success);
    // The append and the profile write must not have put an ordinary file in the pipe's place.
    EXPECT_TRUE(fs::is_fifo(root + "/pipe"));
}

TEST_F(SafetyOps, AncestryFollowsTheRealFoldersAndStopsAtTheNearestExistingOne) {
    drives.makeTree("D:\\", {"a\\b\\", "elsewhere\\"});
    // With elsewhere/link pointing to a, D:\elsewhere\link\b and D:\a\b are two spellings of one
    // folder.
    fs::create_directory_symlink(root + "/a", root + "/elsewhere/link");
    std::vector<platform::FolderId> direct, viaLink, missing, ofA;
    bool exact = false;
    ASSERT_EQ(platform::folderAncestry("D:\\a\\b", direct, exact), WinError::Success);
    EXPECT_TRUE(exact);
    ASSERT_EQ(platform::folderAncestry("D:\\elsewhere\\link\\b", viaLink, exact),
              WinError::Success);
    EXPECT_EQ(viaLink, direct) << "a link leads to the same real folders";
    ASSERT_EQ(platform::folderAncestry("D:\\a\\b\\not\\yet", missing, exact), WinError::Success);
    // exact turns false because not\yet does not exist. The ancestry then begins at b, the nearest
    // existing folder, which is why it equals direct.
    EXPECT_FALSE(exact);
    EXPECT_EQ(missing, direct);
    ASSERT_EQ(platform::folderAncestry("D:\\a", ofA, exact), WinError::Success);
    EXPECT_NE(std::find(direct.begin(), direct.end(), ofA.front()), direct.end());
    EXPECT_EQ(platform::folderAncestry("Q:\\x", ofA, exact), WinError::PathNotFound);
}

TEST_F(SafetyOps, UnnameableEntriesAreMarkedAndABackslashLeftOutUnlessAskedFor) {
    fs::create_directory(root + "/plain");
    fs::create_directory(root + "/line\nfeed");
    fs::create_directory(root + "/back\\slash");
    fs::create_directory_symlink(root + "/plain", root + "/link");
    // Each entry becomes its name plus marks: ! for unnameable, @ for a link, / for a folder. The
    // expected "link@" has no slash, so a link to a folder must not be reported as a folder.
    auto names = [](bool yieldUnnameable) {
        std::vector<std::string> out;
        platform::DirListing listing("D:\\", platform::ListDetail::NamesAndKinds, yieldUnnameable);
        platform::DirEntry e;
        while (listing.next(e))
            out.push_back(e.name + (e.unnameable ? "!" : "") + (e.isLink ? "@" : "") +
                          (e.isDirectory ? "/" : ""));
        // A folder listing has no fixed order, so the names are sorted before they are compared.
        std::sort(out.begin(), out.end());
        return out;
    };
    EXPECT_EQ(names(false), (std::vector<std::string>{"line\nfeed!/", "link@", "plain/"}));
    EXPECT_EQ(names(true),
              (std::vector<std::string>{"back\\slash!/", "line\nfeed!/", "link@", "plain/"}));
}

} // namespace
