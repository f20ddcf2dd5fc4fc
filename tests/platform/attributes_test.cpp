// Attributes, errno mapping, listings and the link rule.
#include "platform/file_system.h"
#include "platform/fs_internal.h"
#include "test_support/temp_drives.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <unistd.h>

namespace fs = std::filesystem;
using platform::WinError;
namespace attr = platform::attr;

namespace {

// D: holds a small tree with every kind of entry the attributes tell apart.
class TreeOnD : public ::testing::Test {
  protected:
    // The drive comes first because root is its folder on the host, so a test can reach one entry
    // either as a drive path such as D:\dir or as root + "/dir". A failed ASSERT here keeps the
    // test body from running on a half-built tree.
    void SetUp() override {
        root = drives.addDrive('D');
        drives.makeTree("D:\\", {"dir\\", "dir\\f.txt=abc", ".hidden=h", ".hdir\\", "ro.txt=r"});
        fs::create_directory_symlink(root + "/dir", root + "/lnkdir");
        fs::create_symlink(root + "/dir/f.txt", root + "/lnkfile");
        // The target "gone" is never created; making a symlink does not check it, so the link
        // exists but leads nowhere.
        fs::create_symlink(root + "/gone", root + "/dangling");
        ASSERT_EQ(platform::setReadOnly("D:\\ro.txt", true), WinError::Success);
    }
    testsupport::TempDrives drives;
    std::string root;
};

// One row of the table below. Both result fields are compared, so a row that expects attributes
// must also name Success.
struct AttrCase {
    const char* path;
    std::uint32_t attributes; // attr::Invalid: no attributes, error tells why
    WinError error;
};

// TreeOnD already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class Attributes : public TreeOnD, public ::testing::WithParamInterface<AttrCase> {};

TEST_P(Attributes, AnswerAsWindowsDoes) {
    const auto& c = GetParam();
    const auto r = platform::getFileAttributes(c.path);
    EXPECT_EQ(r.attributes, c.attributes) << c.path;
    EXPECT_EQ(r.error, c.error) << c.path;
}

// Failing rows differ by the parent: D:\missing lies in an existing folder and gives FileNotFound,
// while D:\nodir\x and D:\dir\f.txt\x have no folder above them and give PathNotFound. A link
// carries ReparsePoint plus the kind of its target, and a dangling one counts as a file. Only the
// last part of the path matters for this: D:\lnkdir\f.txt passes through a link and is still a
// plain Archive.
INSTANTIATE_TEST_SUITE_P(
    Table, Attributes,
    ::testing::Values(
        AttrCase{"D:\\", attr::Directory, WinError::Success},
        AttrCase{"d:", attr::Directory, WinError::Success},
        AttrCase{"D:\\dir", attr::Directory, WinError::Success},
        AttrCase{"D:\\dir\\", attr::Directory, WinError::Success},
        AttrCase{"D:\\dir\\f.txt", attr::Archive, WinError::Success},
        AttrCase{"D:\\dir\\..\\dir\\f.txt", attr::Archive, WinError::Success},
        AttrCase{"D:\\.hidden", attr::Archive | attr::Hidden, WinError::Success},
        AttrCase{"D:\\.hdir", attr::Directory | attr::Hidden, WinError::Success},
        AttrCase{"D:\\ro.txt", attr::Archive | attr::ReadOnly, WinError::Success},
        AttrCase{"D:\\lnkdir", attr::Directory | attr::ReparsePoint, WinError::Success},
        AttrCase{"D:\\lnkfile", attr::Archive | attr::ReparsePoint, WinError::Success},
        AttrCase{"D:\\dangling", attr::Archive | attr::ReparsePoint, WinError::Success},
        AttrCase{"D:\\lnkdir\\f.txt", attr::Archive, WinError::Success},
        AttrCase{"D:\\missing", attr::Invalid, WinError::FileNotFound},
        AttrCase{"D:\\nodir\\x", attr::Invalid, WinError::PathNotFound},
        AttrCase{"D:\\dir\\f.txt\\x", attr::Invalid, WinError::PathNotFound},
        AttrCase{"Q:\\x", attr::Invalid, WinError::PathNotFound},
        AttrCase{"q:", attr::Invalid, WinError::PathNotFound},
        AttrCase{"\\\\server\\share\\x", attr::Invalid, WinError::BadNetPath},
        AttrCase{"", attr::Invalid, WinError::PathNotFound}));

// SetUp has made ro.txt read-only, so the first call has a flag to clear. Setting the flag on a
// missing file reports the error and does not create the file's attributes out of nothing.
TEST_F(TreeOnD, ClearingReadOnlyGivesWriteBack) {
    ASSERT_EQ(platform::setReadOnly("D:\\ro.txt", false), WinError::Success);
    EXPECT_FALSE(platform::getFileAttributes("D:\\ro.txt").isReadOnly());
    EXPECT_EQ(platform::setReadOnly("D:\\missing", true), WinError::FileNotFound);
}

// parentMissing decides between the two ENOENT rows; the other rows leave it false.
struct ErrnoCase {
    int err;
    bool parentMissing;
    WinError expected;
};

class ErrnoMapping : public ::testing::TestWithParam<ErrnoCase> {};

TEST_P(ErrnoMapping, Table) {
    const auto& c = GetParam();
    EXPECT_EQ(platform::winErrorFromErrno(c.err, c.parentMissing), c.expected) << "errno " << c.err;
}

// Several errno values share one result, for example EACCES, EPERM and EISDIR all give
// AccessDenied, so the errno cannot be recovered from the WinError. 0 has to stay Success.
INSTANTIATE_TEST_SUITE_P(Table, ErrnoMapping,
                         ::testing::Values(ErrnoCase{ENOENT, false, WinError::FileNotFound},
                                           ErrnoCase{ENOENT, true, WinError::PathNotFound},
                                           ErrnoCase{ENOTDIR, false, WinError::PathNotFound},
                                           ErrnoCase{EACCES, false, WinError::AccessDenied},
                                           ErrnoCase{EPERM, false, WinError::AccessDenied},
                                           ErrnoCase{EISDIR, false, WinError::AccessDenied},
                                           ErrnoCase{ENOSPC, false, WinError::DiskFull},
                                           ErrnoCase{EDQUOT, false, WinError::DiskFull},
                                           ErrnoCase{EEXIST, false, WinError::AlreadyExists},
                                           ErrnoCase{ENOTEMPTY, false, WinError::DirNotEmpty},
                                           ErrnoCase{EROFS, false, WinError::WriteProtect},
                                           ErrnoCase{ENAMETOOLONG, false,
                                                     WinError::FilenameTooLong},
                                           ErrnoCase{EIO, false, WinError::IoDevice},
                                           ErrnoCase{EBUSY, false, WinError::SharingViolation},
                                           ErrnoCase{EXDEV, false, WinError::NotSameDevice},
                                           ErrnoCase{EMFILE, false, WinError::TooManyOpenFiles},
                                           ErrnoCase{ELOOP, false, WinError::CantResolveFilename},
                                           ErrnoCase{EINVAL, false, WinError::InvalidParameter},
                                           ErrnoCase{EPROTO, false, WinError::GenFailure},
                                           ErrnoCase{0, false, WinError::Success}));

TEST(ErrnoMappingTexts, EveryMappedErrorHasItsOwnText) {
    EXPECT_EQ(platform::winErrorText(WinError::FileNotFound),
              "The system cannot find the file specified.");
    EXPECT_EQ(platform::winErrorText(WinError::PathNotFound),
              "The system cannot find the path specified.");
    // The cast makes a value without a text of its own; its number then appears in the message.
    EXPECT_EQ(platform::winErrorText(static_cast<WinError>(9999)), "Error 9999.");
}

// errnoError takes a host path and an errno passed in by hand, so no call has to fail first. For
// ENOENT the parent decides: dir exists, so the file is missing; nodir does not exist and f.txt is
// no folder, so in both cases the path is missing.
TEST_F(TreeOnD, EnoentLooksAtTheParentFolder) {
    using platform::detail::errnoError;
    EXPECT_EQ(errnoError(ENOENT, root + "/dir/none"), WinError::FileNotFound);
    EXPECT_EQ(errnoError(ENOENT, root + "/nodir/none"), WinError::PathNotFound);
    EXPECT_EQ(errnoError(ENOENT, root + "/dir/f.txt/none"), WinError::PathNotFound);
    // A parent that cannot be searched is never taken for a missing file.
    EXPECT_EQ(errnoError(EACCES, root + "/dir/none"), WinError::AccessDenied);
}

// Reads a whole listing into a map keyed by name. The map sorts its names, so a test that cares
// about the sequence passes order, which keeps them as they arrived. The checks are EXPECT because
// ASSERT cannot be used in a function that returns a value.
std::map<std::string, platform::DirEntry> listAll(const std::string& folder,
                                                  platform::ListDetail detail,
                                                  std::vector<std::string>* order = nullptr) {
    std::map<std::string, platform::DirEntry> out;
    platform::DirListing l(folder, detail);
    EXPECT_TRUE(l.isOpen()) << folder;
    platform::DirEntry e;
    while (l.next(e)) {
        if (order)
            order->push_back(e.name);
        out[e.name] = e;
    }
    // next() returns false after a failure as well as at the end, so only error() tells a complete
    // listing from one that broke off.
    EXPECT_EQ(l.error(), WinError::Success);
    return out;
}

TEST_F(TreeOnD, ListingReportsLinksAsPlainEntries) {
    for (auto detail : {platform::ListDetail::NamesAndKinds, platform::ListDetail::Full}) {
        auto entries = listAll("D:\\", detail);
        // This must come before the lookups: operator[] would insert a blank entry for a missing
        // name, and the check below could then pass without any link listed.
        ASSERT_EQ(entries.count("lnkdir"), 1u);
        EXPECT_FALSE(entries["lnkdir"].isDirectory);
        EXPECT_TRUE(entries["dir"].isDirectory);
        EXPECT_TRUE(entries[".hdir"].isDirectory);
        EXPECT_FALSE(entries["dangling"].isDirectory);
        EXPECT_EQ(entries.count("."), 0u) << "a drive root has no dot entries";
    }
    auto full = listAll("D:\\", platform::ListDetail::Full);
    // A listing describes the link itself, so lnkdir is Archive here, although getFileAttributes
    // reports Directory for the same path. Likewise lnkfile has size 0, not the 3 bytes of its
    // target.
    EXPECT_EQ(full["lnkdir"].attributes, attr::Archive | attr::ReparsePoint);
    EXPECT_EQ(full["lnkfile"].size, 0);
    EXPECT_EQ(full["ro.txt"].attributes, attr::Archive | attr::ReadOnly);
    EXPECT_EQ(full[".hidden"].attributes, attr::Archive | attr::Hidden);
    EXPECT_EQ(full[".hidden"].size32, 1);
}

// deleteFile accepts even the link to a folder. The tree left over shows that dir and its file are
// still there, and reading "abc" shows that the content was not touched.
TEST_F(TreeOnD, DeletingALinkLeavesItsTarget) {
    EXPECT_EQ(platform::deleteFile("D:\\lnkdir"), WinError::Success);
    EXPECT_EQ(platform::deleteFile("D:\\lnkfile"), WinError::Success);
    EXPECT_EQ(platform::deleteFile("D:\\dangling"), WinError::Success);
    EXPECT_EQ(drives.listTree("D:\\"),
              (std::vector<std::string>{".hdir\\", ".hidden", "dir\\", "dir\\f.txt", "ro.txt"}));
    EXPECT_EQ(drives.readFile("D:\\dir\\f.txt"), "abc");
}

// The kind of the target decides: a link to a folder can be removed as a folder, a link to a file
// is refused with DirectoryInvalid.
TEST_F(TreeOnD, RemovingALinkToAFolderLeavesTheFolder) {
    EXPECT_EQ(platform::removeFolder("D:\\lnkdir"), WinError::Success);
    EXPECT_EQ(platform::removeFolder("D:\\lnkfile"), WinError::DirectoryInvalid);
    EXPECT_TRUE(platform::fileExists("D:\\dir\\f.txt"));
}

TEST_F(TreeOnD, SubFolderListingYieldsDotsFirstAndSizesAndTimes) {
    drives.makeTree("D:\\dir", {"sub\\"});
    std::vector<std::string> order;
    auto entries = listAll("D:\\dir\\", platform::ListDetail::Full, &order);
    // The two dot entries, f.txt and sub make four; stopping here also protects the indexing
    // below.
    ASSERT_GE(order.size(), 4u);
    EXPECT_EQ(order[0], ".");
    EXPECT_EQ(order[1], "..");
    EXPECT_TRUE(entries["."].isDirectory);
    EXPECT_EQ(entries["f.txt"].size, 3);
    EXPECT_EQ(entries["f.txt"].size32, 3);
    EXPECT_EQ(entries["f.txt"].attributes, attr::Archive);
    EXPECT_EQ(entries["sub"].attributes, attr::Directory);
    // 1601 to 2000 is about 1.26e17 ticks; a file written now lies after that.
    EXPECT_GT(entries["f.txt"].lastWrite, 125911584000000000ull);
}

TEST_F(TreeOnD, ListingLeavesOutNamesWithABackslash) {
    drives.makeTree("D:\\dir", {});
    // On the host this is a single file named a\b. It is written through the host path because a
    // drive path takes the backslash as a separator, which is also why no drive path could name
    // it.
    std::ofstream(root + "/dir/a\\b") << "x";
    auto entries = listAll("D:\\dir", platform::ListDetail::NamesAndKinds);
    EXPECT_EQ(entries.count("a\\b"), 0u);
    EXPECT_EQ(entries.count("f.txt"), 1u);
}

// The size is 3 * 2^30 = 3221225472. Its low 32 bits read as a signed number are 3221225472 -
// 4294967296 = -1073741824, which is -(1 << 30). The LL suffix matters, since 3 << 30 does not fit
// in an int.
TEST_F(TreeOnD, LargeFileShowsTheLow32BitsSignedInSize32) {
    const std::string big = root + "/big.bin";
    const int fd = ::open(big.c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, 3LL << 30), 0); // sparse: no space used
    ::close(fd);
    auto entries = listAll("D:\\", platform::ListDetail::Full);
    EXPECT_EQ(entries["big.bin"].size, 3LL << 30);
    EXPECT_EQ(entries["big.bin"].size32, -(1 << 30));
}

struct BadListCase {
    const char* folder;
    WinError error;
};

class ListingFails : public TreeOnD, public ::testing::WithParamInterface<BadListCase> {};

// A listing that failed to open stays usable: error() keeps the reason and next() just returns
// false, so a caller's loop runs zero times.
TEST_P(ListingFails, WithTheWindowsError) {
    platform::DirListing l(GetParam().folder);
    EXPECT_FALSE(l.isOpen());
    EXPECT_EQ(l.error(), GetParam().error);
    platform::DirEntry e;
    EXPECT_FALSE(l.next(e));
}

// D:\missing gives PathNotFound here but FileNotFound from getFileAttributes, because for a
// listing the named folder is itself the path. A file given as the folder fails the same way.
INSTANTIATE_TEST_SUITE_P(Table, ListingFails,
                         ::testing::Values(BadListCase{"D:\\missing", WinError::PathNotFound},
                                           BadListCase{"D:\\nodir\\x", WinError::PathNotFound},
                                           BadListCase{"D:\\dir\\f.txt", WinError::PathNotFound},
                                           BadListCase{"Q:\\", WinError::PathNotFound},
                                           BadListCase{"\\\\srv\\share", WinError::BadNetPath}));

TEST_F(TreeOnD, ListingOfALinkToAFolderListsTheTarget) {
    auto entries = listAll("D:\\lnkdir", platform::ListDetail::NamesAndKinds);
    EXPECT_EQ(entries.count("f.txt"), 1u);
}

} // namespace
