// The home trash: an item goes there whole with an info file any file manager reads, a clash of
// names takes the next number, and a failure at any step leaves the item in place and no info
// file behind. The volumes' own trashes are tried on real mounts (mount_trash_test.cpp).
#include "case_name.h"
#include "platform/folder_handle.h"
#include "platform/trash.h"
#include "test_support/temp_drives.h"
#include "trash_checks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sys/resource.h>
#include <unistd.h>

namespace fs = std::filesystem;
using platform::FolderHandle;
using platform::WinError;
using trashchecks::percentDecoded;
using trashchecks::readTrashInfo;

namespace {

// The tests move children of drive S into a home trash and read the trash's files and info folders
// back to check both halves of the move. HomeTrash points XDG_DATA_HOME at a folder beside the
// drive for the length of a test, and gives out host paths and open folder handles; a move takes
// such a handle and the name of one child. One parameterised suite covers moves that succeed,
// another those that are refused, and the single tests cover name clashes and a folder held by its
// path.
std::vector<std::string> entriesOf(const std::string& hostFolder) {
    std::vector<std::string> names;
    std::error_code ec;
    // The error_code form gives an empty range when the folder cannot be opened, so a missing
    // folder reads as an empty one. The refusal tests need this, because there the trash may not
    // exist or may be a plain file.
    for (const auto& e : fs::directory_iterator(hostFolder, ec))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Resolves links in the host path, since the info file is expected to name the real folder even
// when the temporary folder is reached through a link. If the path cannot be resolved, it comes
// back unchanged.
std::string realPath(const std::string& host) {
    char buf[PATH_MAX];
    return realpath(host.c_str(), buf) ? std::string(buf) : host;
}

// The home trash in a temporary folder of its own, on the same volume as drive S.
class HomeTrash : public ::testing::Test {
  protected:
    HomeTrash() {
        const char* saved = std::getenv("XDG_DATA_HOME");
        // The value is copied before setenv runs, because setenv may invalidate the pointer that
        // getenv returned. An unset variable is kept apart from an empty one, so that the
        // destructor can restore either.
        m_saved = saved ? std::optional<std::string>(saved) : std::nullopt;
        m_root = drives.addDrive('S');
        m_data = drives.base() + "/data";
        setenv("XDG_DATA_HOME", m_data.c_str(), 1);
    }
    // The environment belongs to the whole process, so without this the tests that follow would
    // use a trash folder that is gone.
    ~HomeTrash() override {
        if (m_saved)
            setenv("XDG_DATA_HOME", m_saved->c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
    }
    HomeTrash(const HomeTrash&) = delete;
    HomeTrash& operator=(const HomeTrash&) = delete;

  public:
    [[nodiscard]] std::string trash() const { return m_data + "/Trash"; }
    // This is public because the arrange functions of RefusedCase call it from outside the class.
    [[nodiscard]] std::string host(const std::string& rel) const { return m_root + "/" + rel; }
    // A function that returns a value cannot use ASSERT, so a failed open is only recorded and the
    // test goes on with the handle as it is.
    FolderHandle folder(const std::string& winPath) const {
        FolderHandle h;
        EXPECT_EQ(FolderHandle::open(winPath, h), WinError::Success) << winPath;
        return h;
    }

  protected:
    testsupport::TempDrives drives;

  private:
    std::optional<std::string> m_saved;
    std::string m_root;
    std::string m_data;
};

struct MovedCase {
    const char* name;
    std::vector<std::string> tree; // below S:\p
    std::string item;              // a child of S:\p
};

class HomeTrashMoves : public HomeTrash, public ::testing::WithParamInterface<MovedCase> {};

// The item lands in files/ whole, its info file names where it came from, and moving it back
// to that place gives the tree as it was.
TEST_P(HomeTrashMoves, IntoFilesWithItsInfoAndBackAgain) {
    const auto& c = GetParam();
    drives.makeTree("S:\\", {"p\\", "elsewhere\\", "elsewhere\\kept.txt=keep"});
    drives.makeTree("S:\\p", c.tree);
    // The tree list does not make links, so the link is created here, on the host side.
    if (c.item == "link")
        fs::create_directory_symlink(host("elsewhere"), host("p/link"));
    // The name to encode holds a question mark, which a Windows path does not allow, so this
    // folder is also made on the host side. The inner folder gives it some content to carry along.
    if (c.item.find_first_of("%# ?") != std::string::npos)
        fs::create_directories(host("p/" + c.item + "/inner"));
    // The snapshot is taken once the tree is complete, so that it can be compared with the tree
    // after the item has been moved back.
    const auto before = drives.listTree("S:\\");
    const FolderHandle p = folder("S:\\p");

    platform::TrashedItem where;
    ASSERT_EQ(platform::moveChildToTrash(p, c.item, &where), WinError::Success);
    // symlink_status looks at the entry itself, so even a dangling link left behind would count.
    EXPECT_FALSE(fs::exists(fs::symlink_status(host("p/" + c.item))));
    EXPECT_EQ(where.itemPath, trash() + "/files/" + c.item);
    EXPECT_EQ(where.infoPath, trash() + "/info/" + c.item + ".trashinfo");
    EXPECT_EQ(entriesOf(trash() + "/files"), std::vector<std::string>{c.item});
    // For the link case this shows that the link was moved and the folder it points to kept its
    // content.
    EXPECT_EQ(entriesOf(host("elsewhere")), std::vector<std::string>{"kept.txt"});

    const auto info = readTrashInfo(where.infoPath);
    ASSERT_TRUE(info.valid) << info.path << " / " << info.date;
    // The info check accepts only unreserved characters, slashes and escapes with capital hex
    // digits. A name ending in "100%#?" is therefore written as "100%25%23%3F", and decoding must
    // give the real name back.
    const std::string original = percentDecoded(info.path);
    EXPECT_EQ(original, realPath(host("p")) + "/" + c.item);
    // A plain rename is enough because the trash and the drive share a volume; rename cannot cross
    // from one to another.
    ASSERT_EQ(::rename(where.itemPath.c_str(), original.c_str()), 0);
    EXPECT_EQ(drives.listTree("S:\\"), before);
    if (c.item == "link") {
        EXPECT_EQ(fs::read_symlink(host("p/link")), host("elsewhere"));
    }
}

INSTANTIATE_TEST_SUITE_P(Items, HomeTrashMoves,
                         ::testing::Values(MovedCase{"folder with files",
                                                     {"Fotos\\", "Fotos\\a.jpg=x",
                                                      "Fotos\\sub\\b.txt=y"},
                                                     "Fotos"},
                                           MovedCase{"one file", {"notes.txt=hello"}, "notes.txt"},
                                           MovedCase{"link to a folder", {}, "link"},
                                           MovedCase{"name to encode", {}, "Ünï côde 100%#?"}),
                         CaseName());

TEST_F(HomeTrash, AClashOfNamesTakesTheNextNumber) {
    drives.makeTree("S:\\", {"a\\x\\f=1", "b\\x\\f=2", "c\\x\\f=3"});
    for (const char* from : {"a", "b", "c"}) {
        const FolderHandle h = folder(std::string("S:\\") + from);
        ASSERT_EQ(platform::moveChildToTrash(h, "x"), WinError::Success) << from;
    }
    EXPECT_EQ(entriesOf(trash() + "/files"), (std::vector<std::string>{"x", "x.2", "x.3"}));
    // In sorted order "x.2.trashinfo" comes before "x.trashinfo", since the digit 2 sorts before
    // the letter t.
    EXPECT_EQ(entriesOf(trash() + "/info"),
              (std::vector<std::string>{"x.2.trashinfo", "x.3.trashinfo", "x.trashinfo"}));
    // The number belongs only to the name in the trash. The Path of x.3 still ends in c/x, or the
    // item would go back under the wrong name.
    EXPECT_EQ(percentDecoded(readTrashInfo(trash() + "/info/x.3.trashinfo").path),
              realPath(host("c")) + "/x");
}

// A failure at any step: the answer tells it, the item stays, no info file is left.
struct RefusedCase {
    const char* name;
    // Runs after the tree is made and before the snapshot, so whatever it changes below S:\p is
    // part of the state that must survive.
    std::function<void(const HomeTrash&, const std::string& trash)> arrange;
    std::string item;
    WinError expected;
};

class HomeTrashRefuses : public HomeTrash, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(HomeTrashRefuses, LeavingTheItemAndNoInfo) {
    const auto& c = GetParam();
    drives.makeTree("S:\\", {"p\\", "p\\keep\\f.txt=x", "p\\ro\\", "away\\"});
    // Taking the write bit from owner, group and others makes p\ro read-only for the "read-only
    // folder" case.
    fs::permissions(host("p/ro"),
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    c.arrange(*this, trash());
    const auto before = drives.listTree("S:\\p");
    const FolderHandle p = folder("S:\\p");

    EXPECT_EQ(platform::moveChildToTrash(p, c.item), c.expected);
    EXPECT_EQ(drives.listTree("S:\\p"), before);
    EXPECT_TRUE(entriesOf(trash() + "/info").empty());
    EXPECT_TRUE(entriesOf(trash() + "/files").empty());
    // In the case where files is a link, away is its target, so an entry here would mean that the
    // move had followed the link.
    EXPECT_TRUE(entriesOf(host("away")).empty());
}

// Serves the cases in which the item or its name is reason enough for the refusal.
void nothing(const HomeTrash&, const std::string&) {}

INSTANTIATE_TEST_SUITE_P(
    Cases, HomeTrashRefuses,
    ::testing::Values(RefusedCase{"fault hook on the rename",
                                  [](const HomeTrash& fixture, const std::string&) {
                                      // The path is copied into the hook, which is called after
                                      // this function has returned.
                                      const std::string at = fixture.host("p/keep");
                                      platform::setFaultHook(
                                          [at](platform::FsOp op, const std::string& path) {
                                              // Only the rename of p/keep fails; the hook lets the
                                              // other operations through, so the move gets as far
                                              // as the rename and must then leave no info file.
                                              return op == platform::FsOp::Rename && path == at
                                                         ? WinError::SharingViolation
                                                         : WinError::Success;
                                          });
                                  },
                                  "keep", WinError::SharingViolation},
                      RefusedCase{"read-only folder", nothing, "ro", WinError::AccessDenied},
                      RefusedCase{"missing child", nothing, "gone", WinError::FileNotFound},
                      RefusedCase{"empty name", nothing, "", WinError::InvalidName},
                      RefusedCase{"dot dot", nothing, "..", WinError::InvalidName},
                      RefusedCase{"two names", nothing, "keep/f.txt", WinError::InvalidName},
                      RefusedCase{"trash is a file",
                                  [](const HomeTrash&, const std::string& trash) {
                                      // An output stream does not create missing folders, so the
                                      // parent of the trash has to be there first.
                                      fs::create_directories(fs::path(trash).parent_path());
                                      std::ofstream(trash) << "not a folder";
                                  },
                                  "keep", WinError::NotSupported},
                      RefusedCase{"files is a link",
                                  [](const HomeTrash& fixture, const std::string& trash) {
                                      fs::create_directories(trash);
                                      // The target is an ordinary empty folder on the same volume,
                                      // so the refusal must come from files being a link and not
                                      // from a rename that could not work.
                                      fs::create_directory_symlink(fixture.host("away"),
                                                                   trash + "/files");
                                  },
                                  "keep", WinError::NotSupported}),
    CaseName());

// Lowers the soft descriptor limit so that the next folder opened is held by its path.
class DescriptorsNearlyGone {
  public:
    DescriptorsNearlyGone() {
        getrlimit(RLIMIT_NOFILE, &m_saved);
        // open returns the lowest free descriptor, so next tells how far the low numbers are
        // taken; it is closed again at once.
        const int next = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        ::close(next);
        struct rlimit low = m_saved;
        // The limit is one above the highest descriptor allowed. With next at 5 it becomes 10,
        // with 20 it becomes 32, and with 40 it becomes 42, which leaves only 40 and 41.
        low.rlim_cur = static_cast<rlim_t>(next <= 16 ? 2 * next : std::max(32, next + 2));
        setrlimit(RLIMIT_NOFILE, &low);
    }
    // Only the soft limit was lowered, and a process may raise that again up to its hard limit
    // without special rights.
    ~DescriptorsNearlyGone() { setrlimit(RLIMIT_NOFILE, &m_saved); }
    DescriptorsNearlyGone(const DescriptorsNearlyGone&) = delete;
    DescriptorsNearlyGone& operator=(const DescriptorsNearlyGone&) = delete;

  private:
    struct rlimit m_saved {};
};

TEST_F(HomeTrash, APathHeldFolderGivesItsChildAlike) {
    drives.makeTree("S:\\", {"p\\q\\item\\f.txt=x"});
    // Declared outside the block because q is opened under the low limit but used after the limit
    // is restored.
    FolderHandle q;
    {
        // The walk's reserve is free again once the level is held by its path.
        DescriptorsNearlyGone low;
        const FolderHandle p = folder("S:\\p");
        ASSERT_EQ(p.openChild("q", q), WinError::Success);
        // Checks the setup itself: with an ordinary handle the rest would pass without testing a
        // folder held by its path.
        ASSERT_TRUE(q.isPathOnly());
    }
    platform::TrashedItem where;
    ASSERT_EQ(platform::moveChildToTrash(q, "item", &where), WinError::Success);
    EXPECT_EQ(percentDecoded(readTrashInfo(where.infoPath).path), realPath(host("p/q")) + "/item");
    EXPECT_FALSE(fs::exists(host("p/q/item")));
    EXPECT_TRUE(fs::exists(trash() + "/files/item/f.txt"));
}

} // namespace
