// The Windows rules for creating, removing and deleting, which hold even for root.
#include "case_name.h"
#include "platform/file_system.h"
#include "test_support/temp_drives.h"

#include <gtest/gtest.h>

#include <functional>

using platform::WinError;

namespace {

class Rules : public ::testing::Test {
  protected:
    // Read-only is set last, on one file and one folder, after their content is in place. The
    // other items stay writable and serve the ordinary create, remove and delete cases.
    void SetUp() override {
        drives.addDrive('D');
        drives.makeTree("D:\\",
                        {"ro.txt=keep", "rodir\\", "full\\", "full\\f=1", "empty\\", "file=x"});
        ASSERT_EQ(platform::setReadOnly("D:\\ro.txt", true), WinError::Success);
        ASSERT_EQ(platform::setReadOnly("D:\\rodir", true), WinError::Success);
    }
    testsupport::TempDrives drives;
};

// The call is stored and not run when the table is built, since the table exists before any
// fixture has made the drive D:.
struct RuleCase {
    const char* name;
    std::function<WinError()> call;
    WinError expected;
};

class ReadOnlyRules : public Rules, public ::testing::WithParamInterface<RuleCase> {};

// Both read-only items are checked after every row, whichever one it touched. Reading "keep" back
// also catches a call that reports the refusal but has already emptied the file.
TEST_P(ReadOnlyRules, RefuseAndLeaveTheItem) {
    EXPECT_EQ(GetParam().call(), GetParam().expected) << GetParam().name;
    EXPECT_EQ(drives.readFile("D:\\ro.txt"), "keep");
    EXPECT_TRUE(platform::folderExists("D:\\rodir"));
}

// On a POSIX host, deleting a file or renaming over it needs rights on its folder and not on the
// file, so these refusals cannot be left to the host's permissions. In the rename row the source
// is writable; the target's flag alone decides.
INSTANTIATE_TEST_SUITE_P(
    Table, ReadOnlyRules,
    ::testing::Values(
        RuleCase{"deleteFile", [] { return platform::deleteFile("D:\\ro.txt"); },
                 WinError::AccessDenied},
        RuleCase{"removeFolder", [] { return platform::removeFolder("D:\\rodir"); },
                 WinError::AccessDenied},
        RuleCase{"open for writing",
                 [] {
                     platform::File f;
                     return f.open("D:\\ro.txt", platform::File::Mode::ReadWrite);
                 },
                 WinError::AccessDenied},
        RuleCase{"create over", [] { return platform::createEmptyFile("D:\\ro.txt"); },
                 WinError::AccessDenied},
        RuleCase{"append", [] { return platform::appendToFile("D:\\ro.txt", "more"); },
                 WinError::AccessDenied},
        RuleCase{"replace atomically",
                 [] { return platform::replaceFileAtomically("D:\\ro.txt", "new"); },
                 WinError::AccessDenied},
        RuleCase{"rename over", [] { return platform::replaceFile("D:\\file", "D:\\ro.txt"); },
                 WinError::AccessDenied},
        RuleCase{"set time",
                 [] {
                     // The packed DOS date holds the years since 1980 from bit 9, the month from
                     // bit 5 and the day below that: 40, 1 and 1 give 20480 + 32 + 1 = 20513. It
                     // is a valid date, so the refusal comes from the read-only flag.
                     return platform::setLastWriteDosTime(
                         "D:\\ro.txt", {static_cast<std::uint16_t>((40 << 9) | (1 << 5) | 1), 0});
                 },
                 WinError::AccessDenied}),
    CaseName());

// The counterpart of the table above: the flag does not hinder reading, and once it is cleared the
// same delete and remove calls succeed. File and folder are cleared separately because each
// carries its own flag.
TEST_F(Rules, ReadOnlyFileStillReadsAndGoesOnceCleared) {
    std::string text;
    EXPECT_EQ(platform::readWholeFile("D:\\ro.txt", text), WinError::Success);
    EXPECT_EQ(text, "keep");
    ASSERT_EQ(platform::setReadOnly("D:\\ro.txt", false), WinError::Success);
    EXPECT_EQ(platform::deleteFile("D:\\ro.txt"), WinError::Success);
    ASSERT_EQ(platform::setReadOnly("D:\\rodir", false), WinError::Success);
    EXPECT_EQ(platform::removeFolder("D:\\rodir"), WinError::Success);
}

struct FolderCase {
    const char* name;
    std::function<WinError()> call;
    WinError expected;
};

// Unlike the read-only table, these rows may change the tree, so nothing beyond the answer is
// checked afterwards.
class FolderOps : public Rules, public ::testing::WithParamInterface<FolderCase> {};

TEST_P(FolderOps, AnswerTheWindowsError) {
    EXPECT_EQ(GetParam().call(), GetParam().expected) << GetParam().name;
}

// A missing last name gives FileNotFound, while a missing folder before it or an unmapped drive
// gives PathNotFound. In "D:\empty\..\.." the first ".." reaches the root and the second stays
// there, so the answer is that of the root itself.
INSTANTIATE_TEST_SUITE_P(
    Table, FolderOps,
    ::testing::Values(
        FolderCase{"create", [] { return platform::createFolder("D:\\new"); }, WinError::Success},
        FolderCase{"create existing", [] { return platform::createFolder("D:\\empty"); },
                   WinError::AlreadyExists},
        FolderCase{"create over file", [] { return platform::createFolder("D:\\file"); },
                   WinError::AlreadyExists},
        FolderCase{"create missing parent", [] { return platform::createFolder("D:\\a\\b"); },
                   WinError::PathNotFound},
        FolderCase{"create root", [] { return platform::createFolder("D:\\"); },
                   WinError::AlreadyExists},
        FolderCase{"create unmapped", [] { return platform::createFolder("Q:\\x"); },
                   WinError::PathNotFound},
        FolderCase{"create UNC", [] { return platform::createFolder("\\\\srv\\share\\x"); },
                   WinError::BadNetPath},
        FolderCase{"remove empty", [] { return platform::removeFolder("D:\\empty\\"); },
                   WinError::Success},
        FolderCase{"remove full", [] { return platform::removeFolder("D:\\full"); },
                   WinError::DirNotEmpty},
        FolderCase{"remove file", [] { return platform::removeFolder("D:\\file"); },
                   WinError::DirectoryInvalid},
        FolderCase{"remove missing", [] { return platform::removeFolder("D:\\none"); },
                   WinError::FileNotFound},
        FolderCase{"remove drive root", [] { return platform::removeFolder("D:\\"); },
                   WinError::AccessDenied},
        FolderCase{"remove root via dots",
                   [] { return platform::removeFolder("D:\\empty\\..\\.."); },
                   WinError::AccessDenied},
        FolderCase{"delete file", [] { return platform::deleteFile("D:\\file"); },
                   WinError::Success},
        FolderCase{"delete folder", [] { return platform::deleteFile("D:\\empty"); },
                   WinError::AccessDenied},
        FolderCase{"delete missing", [] { return platform::deleteFile("D:\\none"); },
                   WinError::FileNotFound},
        FolderCase{"delete in missing", [] { return platform::deleteFile("D:\\no\\none"); },
                   WinError::PathNotFound},
        FolderCase{"delete unmapped", [] { return platform::deleteFile("Q:\\x"); },
                   WinError::PathNotFound}),
    CaseName());

// Here any error is accepted, since the point is that the root is still there. The delete names
// the drive without a backslash, a spelling the table does not cover.
TEST_F(Rules, DriveRootSurvivesEveryRemoval) {
    EXPECT_NE(platform::removeFolder("D:\\"), WinError::Success);
    EXPECT_NE(platform::deleteFile("D:"), WinError::Success);
    EXPECT_TRUE(platform::folderExists("D:\\"));
}

// A name that no Windows path can hold is refused by every creation and rename, even where the
// host would take it, and nothing appears on the host.
struct NameCase {
    const char* name;
    // The bad character may stand in the last name or in a folder before it; both kinds are in the
    // table.
    const char* path;
};

class InvalidNames : public Rules, public ::testing::WithParamInterface<NameCase> {};

// Each way of bringing a name into being is tried with the same path. The final listing shows that
// none left a file, a shortened name or a parent folder behind, and that "file" is still there
// after the refused rename.
TEST_P(InvalidNames, RefuseEveryCreationAndRename) {
    const std::string path = GetParam().path;
    platform::File f;
    EXPECT_EQ(platform::createFolder(path), WinError::InvalidName);
    EXPECT_EQ(f.open(path, platform::File::Mode::CreateAlways), WinError::InvalidName);
    EXPECT_EQ(platform::createEmptyFile(path), WinError::InvalidName);
    EXPECT_EQ(platform::appendToFile(path, "x"), WinError::InvalidName);
    EXPECT_EQ(platform::replaceFileAtomically(path, "x"), WinError::InvalidName);
    // The source exists and has a valid name, so the target is the one thing that can be refused.
    EXPECT_EQ(platform::replaceFile("D:\\file", path), WinError::InvalidName);
    EXPECT_EQ(drives.listTree("D:\\"), (std::vector<std::string>{"empty\\", "file", "full\\",
                                                                 "full\\f", "ro.txt", "rodir\\"}));
}

// "D:\empty\a:b\f" lies in a folder that does not exist, yet InvalidName is expected, so the name
// check comes before the search for the parent. In the control row the hex escape ends at "y",
// which is no hex digit; a letter from a to f there would be read as part of it.
INSTANTIATE_TEST_SUITE_P(
    Table, InvalidNames,
    ::testing::Values(NameCase{"colon", "D:\\a:b.vek"}, NameCase{"star", "D:\\a*"},
                      NameCase{"question", "D:\\a?"}, NameCase{"quote", "D:\\a\"b"},
                      NameCase{"less", "D:\\a<b"}, NameCase{"greater", "D:\\a>b"},
                      NameCase{"pipe", "D:\\a|b"}, NameCase{"tab", "D:\\a\tb"},
                      NameCase{"control in folder", "D:\\x\x01y\\f"},
                      NameCase{"colon in folder", "D:\\empty\\a:b\\f"}),
    CaseName());

// Guards against refusing too much: spaces, brackets, "#", a lower-case drive letter and forward
// slashes are accepted. The file written as "D:/empty/a b.vek" is read back by its backslash path.
TEST_F(Rules, ValidNamesStillCreate) {
    EXPECT_EQ(platform::createFolder("d:\\new folder (2) [x] #1"), WinError::Success);
    EXPECT_EQ(platform::replaceFileAtomically("D:/empty/a b.vek", "x"), WinError::Success);
    EXPECT_EQ(drives.readFile("D:\\empty\\a b.vek"), "x");
}

// A path that does not exist still gets the figure for its drive. Failure is -1 and not 0, because
// 0 is a possible answer for a full drive.
TEST_F(Rules, FreeBytesAndVolumeFlags) {
    EXPECT_GE(platform::freeBytes("D:"), 0);
    EXPECT_GE(platform::freeBytes("d:\\missing\\deeper"), 0);
    EXPECT_EQ(platform::freeBytes("Q:"), -1);
    EXPECT_EQ(platform::freeBytes("\\\\srv\\share"), -1);
    const auto v = platform::volumeInformation("D:\\");
    EXPECT_TRUE(v.ok);
    EXPECT_TRUE(v.casePreserving);
    EXPECT_FALSE(platform::volumeInformation("Q:\\").ok);
}

} // namespace
