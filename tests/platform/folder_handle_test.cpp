// Folder handles: the child operations answer what the path operations answer, by descriptor
// and past the descriptor limit by path alike; links are never entered; the fault hook sees
// each child's host path.
#include "case_name.h"
#include "platform/file_system.h"
#include "platform/folder_handle.h"
#include "platform/fs_internal.h"
#include "test_support/temp_drives.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <sys/resource.h>
#include <tuple>
#include <unistd.h>

namespace fs = std::filesystem;
using platform::FolderHandle;
using platform::WinError;
namespace attr = platform::attr;

namespace {

// Lowers the soft descriptor limit for its life so that the next folder opened lands past a
// walk's ceiling and is held by its path, while a few descriptors stay free for its listing.
class DescriptorsNearlyGone {
  public:
    // Runs in two steps: find how many descriptors are in use, then set the soft limit just above
    // that number. The object must outlive the opens it is meant to affect, as openT shows.
    DescriptorsNearlyGone() {
        getrlimit(RLIMIT_NOFILE, &m_saved);
        // POSIX hands out the lowest free descriptor number, so this throwaway open measures how
        // many low numbers are taken. It is closed at once because only its number matters.
        const int next = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        ::close(next);
        // Starting from the saved limits keeps the hard limit as it was, and that is what lets the
        // destructor raise the soft limit again without privilege.
        struct rlimit low = m_saved;
        // The limit is one more than the highest usable number. With next at 5 it becomes 10,
        // leaving 5 to 9; with next at 20 it becomes 32, leaving 20 to 31; with next at 40 it
        // becomes 42, leaving just 40 and 41.
        low.rlim_cur = static_cast<rlim_t>(next <= 16 ? 2 * next : std::max(32, next + 2));
        setrlimit(RLIMIT_NOFILE, &low);
    }
    // The limit belongs to the whole process, so without this later tests would run short of
    // descriptors too.
    ~DescriptorsNearlyGone() { setrlimit(RLIMIT_NOFILE, &m_saved); }
    // A copy would restore the limit a second time, perhaps while another object still relies on
    // the lowered one.
    DescriptorsNearlyGone(const DescriptorsNearlyGone&) = delete;
    DescriptorsNearlyGone& operator=(const DescriptorsNearlyGone&) = delete;

  private:
    struct rlimit m_saved {};
};

// D: holds every kind of child; outside\ is what the links point to.
class HandleTree : public ::testing::Test {
  protected:
    // In the tree list a trailing backslash makes a folder and "=" gives a file its content.
    // Together with the three links below, t ends up with exactly ten direct children; the listing
    // tests assert that number, so a child added here changes them as well.
    void SetUp() override {
        root = drives.addDrive('D');
        drives.makeTree("D:\\", {"t\\dir\\", "t\\dir\\f=data", "t\\empty\\", "t\\full\\x",
                                 "t\\file=x", "t\\ro\\", "t\\ro.txt=keep", "t\\.hid=hh",
                                 "outside\\keep.txt=data", "outside\\x\\"});
        // The links are made through the host's own calls with host paths. One leads to a folder,
        // one to a file, and the last to t/gone, which is never created, so that following it must
        // fail.
        fs::create_directory_symlink(root + "/outside", root + "/t/link");
        fs::create_symlink(root + "/outside/keep.txt", root + "/t/flink");
        fs::create_symlink(root + "/t/gone", root + "/t/dangling");
        // Read-only is set after the whole tree exists, and a failure here stops the test, since
        // the refusal cases would mean nothing without it.
        ASSERT_EQ(platform::setReadOnly("D:\\t\\ro", true), WinError::Success);
        ASSERT_EQ(platform::setReadOnly("D:\\t\\ro.txt", true), WinError::Success);
    }

    // D:\t held by descriptor, or by path as past the descriptor limit.
    // A folder opened by path is always held: the path-held one is a child of the held root.
    FolderHandle openT(bool byPath) {
        // Both branches check isPathOnly, so a test cannot quietly run in the other mode than the
        // one its name tells.
        FolderHandle t;
        if (!byPath) {
            EXPECT_EQ(FolderHandle::open("D:\\t", t), WinError::Success);
            EXPECT_FALSE(t.isPathOnly());
            return t;
        }
        // Declared before d, so on return d is closed first and the limit is raised after it. The
        // returned handle then works under the normal limit but stays path-held.
        DescriptorsNearlyGone low;
        // The root takes one descriptor under the lowered limit, and opening t below it is what
        // crosses the ceiling. This handle is local, so the returned child has to do without it.
        FolderHandle d;
        EXPECT_EQ(FolderHandle::open("D:\\", d), WinError::Success);
        EXPECT_EQ(d.openChild("t", t), WinError::Success);
        EXPECT_TRUE(t.isPathOnly());
        return t;
    }

    // Reads the link targets after an operation. An entry gone, added or rewritten in outside
    // means that a link was followed instead of being handled as itself.
    void expectOutsideIntact() const {
        EXPECT_EQ(drives.listTree("D:\\outside"), (std::vector<std::string>{"keep.txt", "x\\"}));
        EXPECT_EQ(drives.readFile("D:\\outside\\keep.txt"), "data");
    }

    // GoogleTest builds a new fixture for each test, so a case that deletes or creates children
    // gets its own tree and cannot disturb the next one.
    testsupport::TempDrives drives;
    std::string root;
};

// One row of the table: the call gets the folder t in either mode, and the same answer is expected
// in both. The name also becomes part of the test name, so two names must still differ once their
// punctuation has turned into underscores.
struct ChildCase {
    const char* name;
    std::function<WinError(const FolderHandle&)> call;
    WinError expected;
};

// The bool of the tuple is passed to openT as byPath, which runs each row once against a
// descriptor and once against a path.
class ChildOps : public HandleTree,
                 public ::testing::WithParamInterface<std::tuple<ChildCase, bool>> {};

// Beyond the answer itself, two things must hold after any row, successful or not: the link
// targets are unchanged and the read-only file keeps its content.
TEST_P(ChildOps, AnswerThePathOperationsError) {
    const auto& [c, byPath] = GetParam();
    const FolderHandle t = openT(byPath);
    EXPECT_EQ(c.call(t), c.expected) << c.name;
    expectOutsideIntact();
    EXPECT_EQ(drives.readFile("D:\\t\\ro.txt"), "keep");
}

// Wraps FolderHandle::openChild for the tables, which want a plain error back. It also checks on
// the way that the output handle is open exactly when the call succeeds, so a refused open leaves
// nothing usable behind.
WinError openChild(const FolderHandle& t, const std::string& name) {
    FolderHandle child;
    const WinError e = t.openChild(name, child);
    EXPECT_EQ(child.isOpen(), e == WinError::Success) << name;
    return e;
}

// Some answers depend on the operation: a missing child is PathNotFound when opened but
// FileNotFound when removed or deleted. A folder link can be removed or deleted, while a file link
// can be deleted but not removed as a folder. The NUL row passes the length 5 because a plain
// literal would end at "dir", name an existing folder and open it.
const ChildCase ChildCases[] = {
    {"open folder", [](const FolderHandle& t) { return openChild(t, "dir"); }, WinError::Success},
    {"open read-only folder", [](const FolderHandle& t) { return openChild(t, "ro"); },
     WinError::Success},
    {"open missing", [](const FolderHandle& t) { return openChild(t, "none"); },
     WinError::PathNotFound},
    {"open file", [](const FolderHandle& t) { return openChild(t, "file"); },
     WinError::DirectoryInvalid},
    {"open folder link", [](const FolderHandle& t) { return openChild(t, "link"); },
     platform::ChildIsLink},
    {"open file link", [](const FolderHandle& t) { return openChild(t, "flink"); },
     platform::ChildIsLink},
    {"open dangling link", [](const FolderHandle& t) { return openChild(t, "dangling"); },
     platform::ChildIsLink},
    {"open empty name", [](const FolderHandle& t) { return openChild(t, ""); },
     WinError::InvalidName},
    {"open dot", [](const FolderHandle& t) { return openChild(t, "."); }, WinError::InvalidName},
    {"open dots", [](const FolderHandle& t) { return openChild(t, ".."); }, WinError::InvalidName},
    {"open backslash", [](const FolderHandle& t) { return openChild(t, "dir\\f"); },
     WinError::InvalidName},
    {"open slash", [](const FolderHandle& t) { return openChild(t, "../outside"); },
     WinError::InvalidName},
    {"open NUL", [](const FolderHandle& t) { return openChild(t, std::string("dir\0x", 5)); },
     WinError::InvalidName},
    {"attributes missing", [](const FolderHandle& t) { return t.childAttributes("none").error; },
     WinError::FileNotFound},
    {"attributes dots", [](const FolderHandle& t) { return t.childAttributes("..").error; },
     WinError::InvalidName},
    {"create", [](const FolderHandle& t) { return t.createChild("new"); }, WinError::Success},
    {"create existing", [](const FolderHandle& t) { return t.createChild("dir"); },
     WinError::AlreadyExists},
    {"create over file", [](const FolderHandle& t) { return t.createChild("file"); },
     WinError::AlreadyExists},
    {"create over link", [](const FolderHandle& t) { return t.createChild("link"); },
     WinError::AlreadyExists},
    {"create slash", [](const FolderHandle& t) { return t.createChild("a/b"); },
     WinError::InvalidName},
    {"remove empty", [](const FolderHandle& t) { return t.removeChild("empty"); },
     WinError::Success},
    {"remove full", [](const FolderHandle& t) { return t.removeChild("full"); },
     WinError::DirNotEmpty},
    {"remove read-only", [](const FolderHandle& t) { return t.removeChild("ro"); },
     WinError::AccessDenied},
    {"remove file", [](const FolderHandle& t) { return t.removeChild("file"); },
     WinError::DirectoryInvalid},
    {"remove missing", [](const FolderHandle& t) { return t.removeChild("none"); },
     WinError::FileNotFound},
    {"remove folder link", [](const FolderHandle& t) { return t.removeChild("link"); },
     WinError::Success},
    {"remove file link", [](const FolderHandle& t) { return t.removeChild("flink"); },
     WinError::DirectoryInvalid},
    {"remove dots", [](const FolderHandle& t) { return t.removeChild(".."); },
     WinError::InvalidName},
    {"delete file", [](const FolderHandle& t) { return t.deleteChild("file"); }, WinError::Success},
    {"delete read-only file", [](const FolderHandle& t) { return t.deleteChild("ro.txt"); },
     WinError::AccessDenied},
    {"delete folder", [](const FolderHandle& t) { return t.deleteChild("dir"); },
     WinError::AccessDenied},
    {"delete missing", [](const FolderHandle& t) { return t.deleteChild("none"); },
     WinError::FileNotFound},
    {"delete folder link", [](const FolderHandle& t) { return t.deleteChild("link"); },
     WinError::Success},
    {"delete file link", [](const FolderHandle& t) { return t.deleteChild("flink"); },
     WinError::Success},
    {"delete dangling link", [](const FolderHandle& t) { return t.deleteChild("dangling"); },
     WinError::Success},
    {"delete backslash", [](const FolderHandle& t) { return t.deleteChild("dir\\f"); },
     WinError::InvalidName},
};

// Combine pairs each row with false and true, so one new row in ChildCases adds two tests.
INSTANTIATE_TEST_SUITE_P(Table, ChildOps,
                         ::testing::Combine(::testing::ValuesIn(ChildCases), ::testing::Bool()),
                         [](const auto& p) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, and they must be unique. "open read-only folder" becomes
                             // "open_read_only_folder", followed by "_held" or "_byPath".
                             std::string n = std::get<0>(p.param).name;
                             // The cast inside matters because std::isalnum is undefined for
                             // negative values, which a plain char may hold.
                             for (auto& ch : n)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return n + (std::get<1>(p.param) ? "_byPath" : "_held");
                         });

// For tests with a body of their own that must pass in both modes; the parameter is the byPath
// argument of openT.
class HeldOrByPath : public HandleTree, public ::testing::WithParamInterface<bool> {};

TEST_P(HeldOrByPath, ChildAttributesAreTheChildsOwn) {
    const FolderHandle t = openT(GetParam());
    // The attributes are compared as a whole, so a surplus bit fails just like a missing one. The
    // hidden row is given no attribute in SetUp, only a name with a leading dot.
    const struct {
        const char* name;
        std::uint32_t attributes;
    } cases[] = {
        {"dir", attr::Directory},
        {"ro", attr::Directory | attr::ReadOnly},
        {"file", attr::Archive},
        {"ro.txt", attr::Archive | attr::ReadOnly},
        {".hid", attr::Archive | attr::Hidden},
        {"link", attr::ReparsePoint | attr::Archive}, // never a folder, whatever it points to
        {"dangling", attr::ReparsePoint | attr::Archive},
    };
    // Two ways to the same answer are checked against one expected value, so childAttributes and
    // lookAtChild cannot drift apart.
    for (const auto& c : cases) {
        const auto a = t.childAttributes(c.name);
        EXPECT_EQ(a.error, WinError::Success) << c.name;
        EXPECT_EQ(a.attributes, c.attributes) << c.name;
        // The walks' one look answers the same, and nothing here is another mount.
        const platform::ChildLook look = t.lookAtChild(c.name);
        EXPECT_EQ(look.attr.error, WinError::Success) << c.name;
        EXPECT_EQ(look.attr.attributes, c.attributes) << c.name;
        EXPECT_FALSE(look.mountPoint) << c.name;
    }
    EXPECT_TRUE(platform::isNotThere(t.lookAtChild("missing").attr.error));
    // Opening tells a child on the same mount so (a path-held folder cannot tell).
    FolderHandle dir;
    // Starts as true so that a held folder has to write false for the test to pass. For a
    // path-held folder true is the expected answer, as it cannot rule out another mount.
    bool otherMount = true;
    ASSERT_EQ(t.openChild("dir", dir, &otherMount), WinError::Success);
    EXPECT_EQ(otherMount, GetParam());
}

// Uses both removal calls, one per kind of link. is_symlink looks at the entry itself without
// following it, so a link left behind would be noticed even if its target were gone.
TEST_P(HeldOrByPath, LinksGoAsLinks) {
    const FolderHandle t = openT(GetParam());
    EXPECT_EQ(t.removeChild("link"), WinError::Success);
    EXPECT_EQ(t.deleteChild("flink"), WinError::Success);
    EXPECT_FALSE(fs::is_symlink(root + "/t/link"));
    EXPECT_FALSE(fs::is_symlink(root + "/t/flink"));
    expectOutsideIntact();
}

// Goes one level deeper than openT to show that a child builds both of its paths from its parent's
// and that its own operations land in the right folder.
TEST_P(HeldOrByPath, ChildrenKnowTheirPathsAndStayOnTheirSide) {
    const FolderHandle t = openT(GetParam());
    FolderHandle dir;
    ASSERT_EQ(t.openChild("dir", dir), WinError::Success);
    EXPECT_EQ(dir.isPathOnly(), GetParam()); // below a path-held folder, all are path-held
    EXPECT_EQ(dir.winPath(), "D:\\t\\dir");
    EXPECT_EQ(dir.hostPath(), root + "/t/dir");
    EXPECT_EQ(dir.childWinPath("f"), "D:\\t\\dir\\f");
    EXPECT_EQ(dir.childHostPath("f"), root + "/t/dir/f");
    // The steps from here on depend on their order: "made" is created, seen on the host and
    // removed again, and "f" was the one child dir started with, so the final listing must be
    // empty.
    EXPECT_EQ(dir.createChild("made"), WinError::Success);
    EXPECT_TRUE(fs::is_directory(root + "/t/dir/made"));
    EXPECT_EQ(dir.deleteChild("f"), WinError::Success);
    EXPECT_EQ(dir.removeChild("made"), WinError::Success);
    EXPECT_EQ(drives.listTree("D:\\t\\dir"), std::vector<std::string>{});
}

TEST_P(HeldOrByPath, ListingGivesWhatDirListingGivesWithoutTheDots) {
    const FolderHandle t = openT(GetParam());
    // Both detail levels are compared, since the two kinds of listing must agree on whatever
    // fields each level fills in.
    for (const auto detail : {platform::ListDetail::NamesAndKinds, platform::ListDetail::Full}) {
        // Folds an entry into one string so that sorting and comparing cover name, kind,
        // attributes, size and time at once. A folder gets a backslash after its name and so never
        // equals a file called the same.
        auto key = [](const platform::DirEntry& e) {
            return e.name + (e.isDirectory ? "\\" : "") + " " + std::to_string(e.attributes) + " " +
                   std::to_string(e.size32) + " " + std::to_string(e.lastWrite);
        };
        std::vector<std::string> byPath;
        platform::DirListing pathListing("D:\\t", detail);
        platform::DirEntry entry;
        // The path listing returns "." and ".." while the handle listing leaves them out, so they
        // are dropped here before the comparison.
        while (pathListing.next(entry))
            if (entry.name != "." && entry.name != "..")
                byPath.push_back(key(entry));
        std::vector<std::string> byHandle;
        platform::FolderListing listing(t, detail);
        ASSERT_TRUE(listing.isOpen());
        while (listing.next(entry))
            byHandle.push_back(key(entry));
        // next returns false at the end and gives no reason, so the error is read afterwards to
        // tell a finished listing from one broken off.
        EXPECT_EQ(listing.error(), WinError::Success);
        // Neither listing is relied on for its order, so both are sorted first.
        std::sort(byPath.begin(), byPath.end());
        std::sort(byHandle.begin(), byHandle.end());
        EXPECT_EQ(byHandle, byPath);
        // Equality alone would also hold if both listings missed the same entries; the fixed
        // number of children in t rules that out.
        EXPECT_EQ(byHandle.size(), 10u);
    }
}

// On POSIX, duplicates of a descriptor share one read position. A second listing of a held folder
// that did not start over could begin at the end and count 0 instead of 10.
TEST_P(HeldOrByPath, ListingTwiceStartsAgainFromTheFirstEntry) {
    const FolderHandle t = openT(GetParam());
    for (int round = 0; round < 2; ++round) {
        platform::FolderListing listing(t);
        platform::DirEntry entry;
        int n = 0;
        while (listing.next(entry))
            ++n;
        EXPECT_EQ(n, 10) << round;
    }
}

// The order of the two deletes carries the proof: the closed handle must answer InvalidHandle and
// leave the file there, or the delete through the new owner could not succeed.
TEST_P(HeldOrByPath, AHandleMovedFromIsClosed) {
    FolderHandle t = openT(GetParam());
    const FolderHandle taken = std::move(t);
    EXPECT_TRUE(taken.isOpen());
    EXPECT_FALSE(t.isOpen()); // NOLINT: looked at on purpose after the move
    EXPECT_EQ(t.deleteChild("file"), WinError::InvalidHandle);
    EXPECT_EQ(taken.deleteChild("file"), WinError::Success);
}

INSTANTIATE_TEST_SUITE_P(Modes, HeldOrByPath, ::testing::Bool(),
                         [](const auto& p) { return p.param ? "byPath" : "held"; });

// A file as the last name gives DirectoryInvalid, but a file in the middle of the path gives
// PathNotFound, the same as a missing folder. The two link rows differ in nothing but the rule:
// Refuse reports the link and Follow opens what it points to.
TEST_F(HandleTree, OpenByPath) {
    const struct {
        const char* path;
        platform::LinkRule links;
        WinError expected;
    } cases[] = {
        {"D:\\t", platform::LinkRule::Refuse, WinError::Success},
        {"d:\\T\\..\\t\\", platform::LinkRule::Refuse, WinError::Success},
        {"D:\\", platform::LinkRule::Refuse, WinError::Success},
        {"D:\\t\\link", platform::LinkRule::Refuse, platform::ChildIsLink},
        {"D:\\t\\link", platform::LinkRule::Follow, WinError::Success},
        {"D:\\t\\file", platform::LinkRule::Refuse, WinError::DirectoryInvalid},
        {"D:\\t\\none", platform::LinkRule::Refuse, WinError::PathNotFound},
        {"D:\\t\\file\\x", platform::LinkRule::Refuse, WinError::PathNotFound},
        {"Q:\\x", platform::LinkRule::Refuse, WinError::PathNotFound},
        {"\\\\srv\\share", platform::LinkRule::Refuse, WinError::BadNetPath},
    };
    for (const auto& c : cases) {
        FolderHandle h;
        EXPECT_EQ(FolderHandle::open(c.path, h, c.links), c.expected) << c.path;
        EXPECT_EQ(h.isOpen(), c.expected == WinError::Success) << c.path;
        // The path is kept as the caller wrote it: "d:\T\..\t\" comes back with its lower-case
        // drive, its dots and its closing backslash.
        if (h.isOpen()) {
            EXPECT_EQ(h.winPath(), c.path) << "kept as written";
        }
    }
    // A handle never opened must answer with an error, and a listing over it must say that it is
    // not open, which a caller could otherwise take for an empty folder.
    FolderHandle closed;
    EXPECT_EQ(closed.createChild("x"), WinError::InvalidHandle);
    EXPECT_FALSE(platform::FolderListing(closed).isOpen());
}

// Needs a handle held by descriptor, which follows the folder itself and not its name; that is why
// this test does not run in the path-held mode.
TEST_F(HandleTree, HandleOutlivesARenameOfItsFolder) {
    FolderHandle t;
    ASSERT_EQ(FolderHandle::open("D:\\t", t), WinError::Success);
    fs::rename(root + "/t", root + "/moved");
    EXPECT_EQ(t.createChild("made"), WinError::Success);
    EXPECT_TRUE(fs::is_directory(root + "/moved/made")); // inside the folder held, not by path
}

// Each child operation asks the hook with the child's host path and does nothing on an error.
struct HookCase {
    const char* name;
    platform::FsOp op;
    // An empty string means the operation concerns the held folder itself, as listing does.
    const char* child;
    std::function<WinError(const FolderHandle&)> call;
};

class HandleFaultHook : public HandleTree, public ::testing::WithParamInterface<HookCase> {};

TEST_P(HandleFaultHook, ChildOperationReportsTheInjectedError) {
    const auto& c = GetParam();
    FolderHandle t;
    // Opened before the hook is set, because opening by path also asks the hook with OpenFolder;
    // the openChild row would otherwise fail here already.
    ASSERT_EQ(FolderHandle::open("D:\\t", t), WinError::Success);
    const auto before = drives.listTree("D:\\");
    std::vector<std::string> seen;
    // Other operations are let through, so a call may do further work on its way and still only
    // the one under test is failed and recorded.
    platform::setFaultHook([&](platform::FsOp op, const std::string& host) {
        if (op != c.op)
            return WinError::Success;
        seen.push_back(host);
        // No row of ChildCases expects IoDevice, so getting it back shows that the answer came
        // from the hook.
        return WinError::IoDevice;
    });
    EXPECT_EQ(c.call(t), WinError::IoDevice) << c.name;
    // The hook refers to locals of this test and must be gone before they are. Clearing it here
    // also keeps it away from the tree listing below.
    platform::setFaultHook({});
    // Exactly one question per operation is expected. The check is fatal because front() on an
    // empty vector is undefined.
    ASSERT_EQ(seen.size(), 1u) << c.name;
    // For "dir" the expected path is root + "/t/dir"; for the empty child of the list row no slash
    // is added and it stays root + "/t".
    EXPECT_EQ(seen.front(), root + "/t" + (*c.child ? "/" : "") + c.child) << c.name;
    // The create, remove and delete rows would have changed the tree, so an equal listing shows
    // that the hook is asked before anything is done.
    EXPECT_EQ(drives.listTree("D:\\"), before) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Table, HandleFaultHook,
    ::testing::Values(
        HookCase{"openChild", platform::FsOp::OpenFolder, "dir",
                 [](const FolderHandle& held) { return openChild(held, "dir"); }},
        HookCase{"list", platform::FsOp::List, "",
                 [](const FolderHandle& held) { return platform::FolderListing(held).error(); }},
        HookCase{"attributes", platform::FsOp::Attributes, "file",
                 [](const FolderHandle& held) { return held.childAttributes("file").error; }},
        HookCase{"look", platform::FsOp::Attributes, "file",
                 [](const FolderHandle& held) { return held.lookAtChild("file").attr.error; }},
        HookCase{"create", platform::FsOp::CreateFolder, "new",
                 [](const FolderHandle& held) { return held.createChild("new"); }},
        HookCase{"remove", platform::FsOp::RemoveFolder, "empty",
                 [](const FolderHandle& held) { return held.removeChild("empty"); }},
        HookCase{"delete", platform::FsOp::DeleteFile, "file",
                 [](const FolderHandle& held) { return held.deleteChild("file"); }}),
    CaseName());

// Comparing the whole vector shows that opening asks once, with the folder's own host path, and
// not for the levels above it as well.
TEST_F(HandleTree, OpeningAsksTheHookWithTheFoldersHostPath) {
    std::vector<std::string> seen;
    platform::setFaultHook([&](platform::FsOp op, const std::string& host) {
        if (op == platform::FsOp::OpenFolder)
            seen.push_back(host);
        return op == platform::FsOp::OpenFolder ? WinError::NotReady : WinError::Success;
    });
    FolderHandle t;
    EXPECT_EQ(FolderHandle::open("D:\\t", t), WinError::NotReady);
    platform::setFaultHook({});
    EXPECT_FALSE(t.isOpen());
    EXPECT_EQ(seen, std::vector<std::string>{root + "/t"});
}

// ---- from the drive's root down, never through a link ----------------------------------------

class FromRoot : public HandleTree, public ::testing::WithParamInterface<bool> {
  protected:
    // The base must run first because it sets root and builds t. The parameter picks between two
    // ways of resolving a path, which have to give the same answers. The extra link "up" leads
    // back into t, so refusing it has nothing to do with leaving the tree.
    void SetUp() override {
        HandleTree::SetUp();
        platform::detail::setOneNameAtATime(GetParam());
        fs::create_directory_symlink(root + "/t", root + "/up");
    }
    // The switch outlives the fixture, so it is put back to false here for the tests that follow.
    void TearDown() override { platform::detail::setOneNameAtATime(false); }
};

TEST_P(FromRoot, OpensOnlyWhatNoLinkLeadsTo) {
    const struct {
        const char* path;
        WinError expected;
        const char* linkAt;
    } cases[] = {
        {"D:\\t", WinError::Success, ""},
        {"D:\\", WinError::Success, ""},
        {"d:\\T\\..\\t\\dir\\", WinError::Success, ""},
        {"D:\\t\\link", platform::ChildIsLink, "D:\\t\\link"},
        {"D:\\t\\link\\x", platform::ChildIsLink, "D:\\t\\link"},
        {"D:\\up\\dir", platform::ChildIsLink, "D:\\up"},
        {"D:\\t\\file", WinError::DirectoryInvalid, ""},
        {"D:\\t\\none", WinError::PathNotFound, ""},
        {"D:\\t\\none\\x", WinError::PathNotFound, ""},
        {"Q:\\x", WinError::PathNotFound, ""},
    };
    // The handle and the string are new for each row, so an expected empty string means that this
    // call reported no link.
    for (const auto& c : cases) {
        FolderHandle h;
        std::string link;
        EXPECT_EQ(FolderHandle::openFromRoot(c.path, h, &link), c.expected) << c.path;
        EXPECT_EQ(link, c.linkAt) << c.path;
        EXPECT_EQ(h.isOpen(), c.expected == WinError::Success) << c.path;
    }
}

// Of the path in the first call t exists while new, a and b do not, so three levels are made in
// one call and the handle ends up on the last.
TEST_P(FromRoot, MakesEachMissingLevelAndNeverThroughALink) {
    FolderHandle made;
    ASSERT_EQ(FolderHandle::makeFromRoot("D:\\t\\new\\a\\b", made), WinError::Success);
    EXPECT_TRUE(fs::is_directory(root + "/t/new/a/b"));
    EXPECT_EQ(made.createChild("c"), WinError::Success);
    EXPECT_TRUE(fs::is_directory(root + "/t/new/a/b/c"));
    std::string link;
    EXPECT_EQ(FolderHandle::makeFromRoot("D:\\t\\link\\new", made, &link), platform::ChildIsLink);
    EXPECT_EQ(link, "D:\\t\\link");
    // Behind "up", this path names the folder t\new made above, so the refusal is due to the link
    // and not to a missing folder.
    EXPECT_EQ(FolderHandle::makeFromRoot("D:\\up\\new", made, &link), platform::ChildIsLink);
    EXPECT_FALSE(fs::exists(root + "/t/new2"));
    expectOutsideIntact();
}

// A path-held folder is found anew for each operation from the nearest held one, and a level
// on the way swapped for a link since is not gone through.
TEST_P(FromRoot, APathHeldLevelSwappedForALinkIsNotGoneThrough) {
    FolderHandle t = openT(true);
    FolderHandle dir;
    ASSERT_EQ(t.openChild("dir", dir), WinError::Success);
    ASSERT_TRUE(dir.isPathOnly());
    // The real t moves away and a link takes over its name. outside gets a dir of its own so that
    // the old path would resolve if the link were followed, and a refusal cannot come from a
    // missing level.
    fs::rename(root + "/t", root + "/t-moved");
    fs::create_directories(root + "/outside/dir");
    fs::create_directory_symlink(root + "/outside", root + "/t");
    // Any error will do here; what counts is that the operation does not succeed through the link.
    EXPECT_NE(dir.createChild("made"), WinError::Success);
    EXPECT_NE(dir.deleteChild("f"), WinError::Success);
    EXPECT_FALSE(platform::FolderListing(dir).isOpen());
    EXPECT_FALSE(fs::exists(root + "/outside/dir/made"));
    // expectOutsideIntact does not fit here because the test itself added dir. That folder must
    // still be empty, or its content would show up in this list.
    EXPECT_EQ(drives.listTree("D:\\outside"),
              (std::vector<std::string>{"dir\\", "keep.txt", "x\\"}));
}

INSTANTIATE_TEST_SUITE_P(Resolution, FromRoot, ::testing::Bool(),
                         [](const auto& tp) { return tp.param ? "nameByName" : "oneStep"; });

} // namespace
