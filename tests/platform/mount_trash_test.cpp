// The trash of a volume that is not the home one, on a real tmpfs in a private mount namespace
// (skipped where the machine allows none): which trash folder the volume's top folder gives,
// the info file's path relative to it, and a volume that can take no trash.
#include "case_name.h"
#include "platform/folder_handle.h"
#include "platform/trash.h"
#include "test_support/temp_drives.h"
#include "trash_checks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using platform::FolderHandle;
using platform::WinError;
using trashchecks::percentDecoded;
using trashchecks::readTrashInfo;

namespace {

const std::string Uid = std::to_string(::geteuid());

std::vector<std::string> entriesOf(const std::string& hostFolder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(hostFolder, ec))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Why no private mount namespace can be had here; empty once the process is in one.
std::string privateNamespace() {
    static const std::string reason = [] {
        if (::unshare(CLONE_NEWNS) != 0)
            return std::string("no private mount namespace here");
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return std::string("mounting is not allowed here");
        return std::string();
    }();
    return reason;
}

// Drive V: a fresh tmpfs of its own; the home trash in a temporary folder on another volume.
class VolumeTrash : public ::testing::Test {
  protected:
    void SetUp() override {
        if (const auto why = privateNamespace(); !why.empty())
            GTEST_SKIP() << why;
        m_top = drives.addDrive('V');
        if (::mount("vektrash", m_top.c_str(), "tmpfs", 0, "size=4m,mode=0755") != 0)
            GTEST_SKIP() << "mounting is not allowed here";
        m_mounted = true;
        const char* saved = std::getenv("XDG_DATA_HOME");
        m_saved = saved ? std::optional<std::string>(saved) : std::nullopt;
        setenv("XDG_DATA_HOME", (drives.base() + "/data").c_str(), 1);
        drives.makeTree("V:\\", {"work\\docs\\a.txt=x", "work\\docs\\sub\\b.txt=y", "away\\"});
    }
    void TearDown() override {
        if (m_saved)
            setenv("XDG_DATA_HOME", m_saved->c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
        if (m_mounted)
            ::umount2(m_top.c_str(), MNT_DETACH);
    }

  public:
    [[nodiscard]] const std::string& top() const { return m_top; }
    static void readOnly(const std::string& top) {
        ASSERT_EQ(::mount(nullptr, top.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
    }

  protected:
    testsupport::TempDrives drives;

  private:
    std::string m_top;
    bool m_mounted = false;
    std::optional<std::string> m_saved;
};

struct PlaceCase {
    const char* name;
    std::function<void(const std::string& top)> arrange;
    std::string trash; // the trash folder the item must land in, from the top folder
    std::string empty; // a folder that must stay empty, from the top folder
};

class VolumeTrashPlaces : public VolumeTrash, public ::testing::WithParamInterface<PlaceCase> {};

// The item goes to the trash the top folder gives, its info file holds the path from the top
// folder, and moving it back there gives the tree as it was; the home trash is not made.
TEST_P(VolumeTrashPlaces, TheTopFolderTellsWhichTrash) {
    const auto& c = GetParam();
    c.arrange(top());
    const auto before = drives.listTree("V:\\work");
    FolderHandle work;
    ASSERT_EQ(FolderHandle::open("V:\\work", work), WinError::Success);

    platform::TrashedItem where;
    ASSERT_EQ(platform::moveChildToTrash(work, "docs", &where), WinError::Success);
    EXPECT_EQ(where.itemPath, top() + "/" + c.trash + "/files/docs");
    EXPECT_EQ(where.infoPath, top() + "/" + c.trash + "/info/docs.trashinfo");
    EXPECT_TRUE(entriesOf(top() + "/" + c.empty).empty()) << c.empty;
    EXPECT_FALSE(fs::exists(drives.base() + "/data/Trash"));
    struct stat st {};
    ASSERT_EQ(::lstat((top() + "/" + c.trash).c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0700u);

    const auto info = readTrashInfo(where.infoPath);
    ASSERT_TRUE(info.valid);
    EXPECT_EQ(info.path, "work/docs");
    ASSERT_EQ(::rename(where.itemPath.c_str(), (top() + "/" + percentDecoded(info.path)).c_str()),
              0);
    EXPECT_EQ(drives.listTree("V:\\work"), before);
}

void makeFolder(const std::string& path, mode_t mode) {
    ASSERT_EQ(::mkdir(path.c_str(), mode), 0) << path;
    ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path; // past the umask
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, VolumeTrashPlaces,
    ::testing::Values(PlaceCase{"no shared trash", [](const std::string&) {}, ".Trash-" + Uid,
                                "away"},
                      PlaceCase{"sticky shared trash",
                                [](const std::string& top) { makeFolder(top + "/.Trash", 01777); },
                                ".Trash/" + Uid, "away"},
                      PlaceCase{"shared trash without the sticky bit",
                                [](const std::string& top) { makeFolder(top + "/.Trash", 0777); },
                                ".Trash-" + Uid, ".Trash"},
                      PlaceCase{"shared trash is a link",
                                [](const std::string& top) {
                                    makeFolder(top + "/away/shared", 01777);
                                    fs::create_directory_symlink(top + "/away/shared",
                                                                 top + "/.Trash");
                                },
                                ".Trash-" + Uid, "away/shared"}),
    CaseName());

struct RefusedCase {
    const char* name;
    std::function<void(const std::string& top)> arrange;
    WinError expected;
};

class VolumeTrashRefuses : public VolumeTrash, public ::testing::WithParamInterface<RefusedCase> {};

// No trash to be had on the volume: the answer says why, and nothing changed on it.
TEST_P(VolumeTrashRefuses, LeavingTheVolumeAsItWas) {
    const auto& c = GetParam();
    FolderHandle work;
    ASSERT_EQ(FolderHandle::open("V:\\work", work), WinError::Success);
    c.arrange(top());
    const auto before = drives.listTree("V:\\");

    EXPECT_EQ(platform::moveChildToTrash(work, "docs"), c.expected);
    EXPECT_EQ(drives.listTree("V:\\"), before);
    EXPECT_FALSE(fs::exists(drives.base() + "/data/Trash"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VolumeTrashRefuses,
    ::testing::Values(
        RefusedCase{"own trash is a link",
                    [](const std::string& top) {
                        fs::create_directory_symlink(top + "/away", top + "/.Trash-" + Uid);
                    },
                    WinError::NotSupported},
        RefusedCase{"own trash is a file",
                    [](const std::string& top) { std::ofstream(top + "/.Trash-" + Uid) << "x"; },
                    WinError::NotSupported},
        RefusedCase{"own trash belongs to another user",
                    [](const std::string& top) {
                        makeFolder(top + "/.Trash-" + Uid, 0700);
                        ASSERT_EQ(::chown((top + "/.Trash-" + Uid).c_str(), ::geteuid() + 1, 0), 0);
                    },
                    WinError::NotSupported},
        RefusedCase{"read-only volume", VolumeTrash::readOnly, WinError::WriteProtect},
        RefusedCase{"read-only volume with its trash made before",
                    [](const std::string& top) {
                        makeFolder(top + "/.Trash-" + Uid, 0700);
                        makeFolder(top + "/.Trash-" + Uid + "/files", 0700);
                        makeFolder(top + "/.Trash-" + Uid + "/info", 0700);
                        VolumeTrash::readOnly(top);
                    },
                    WinError::WriteProtect}),
    CaseName());

// A folder of the home volume mounted a second time elsewhere: the home trash lies on another
// mount than the item (no rename reaches it), so the item goes to the trash at that mount.
TEST_F(VolumeTrash, ABindMountOfTheHomeVolumeUsesItsOwnTrash) {
    const std::string source = drives.base() + "/bound";
    fs::create_directories(source + "/work/docs");
    const std::string point = drives.addDrive('B');
    ASSERT_EQ(::mount(source.c_str(), point.c_str(), nullptr, MS_BIND, nullptr), 0);
    FolderHandle work;
    ASSERT_EQ(FolderHandle::open("B:\\work", work), WinError::Success);
    platform::TrashedItem where;
    const WinError moved = platform::moveChildToTrash(work, "docs", &where);
    const auto info = readTrashInfo(where.infoPath);
    ::umount2(point.c_str(), MNT_DETACH);

    ASSERT_EQ(moved, WinError::Success);
    EXPECT_EQ(where.itemPath, point + "/.Trash-" + Uid + "/files/docs");
    EXPECT_EQ(info.path, "work/docs");
    EXPECT_TRUE(entriesOf(drives.base() + "/data/Trash/files").empty());
}

} // namespace
