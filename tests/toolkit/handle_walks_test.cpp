// The walks on folder handles: trees deeper than the descriptor limit and longer than a host
// path can be, a folder swapped for a link while the walk runs, and the forms for a child of a
// held folder.
#include "platform/folder_handle.h"
#include "toolkit/myfiletools.h"
#include "toolkit_fixture.h"

#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace toolkit;
namespace fs = std::filesystem;

namespace {

using HandleWalkTest = ToolkitTest;

// Runs body in a child process whose soft descriptor limit is limit, and answers what body
// answered there (empty when the child did not end normally).
std::string withDescriptorLimit(rlim_t limit, const std::function<std::string()>& body) {
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    const pid_t pid = fork();
    if (pid == 0) {
        ::close(fds[0]);
        struct rlimit r {};
        getrlimit(RLIMIT_NOFILE, &r);
        r.rlim_cur = limit;
        if (setrlimit(RLIMIT_NOFILE, &r) != 0)
            _exit(2);
        const std::string out = body();
        const bool written =
            write(fds[1], out.data(), out.size()) == static_cast<ssize_t>(out.size());
        _exit(written ? 0 : 3);
    }
    ::close(fds[1]);
    std::string out;
    char buffer[256];
    for (ssize_t got; (got = read(fds[0], buffer, sizeof buffer)) > 0;)
        out.append(buffer, static_cast<std::size_t>(got));
    ::close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? out : std::string();
}

// Makes top\name\name... (depth times name) below a host folder, with f.txt = "abc" at the
// bottom, folder by folder, as no path may be able to name the deepest of them.
void makeChain(const std::string& hostFolder, const std::string& top, const std::string& name,
               int depth) {
    int fd = ::open(hostFolder.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(mkdirat(fd, top.c_str(), 0777), 0);
    for (int i = 0; i <= depth; ++i) {
        const int next = openat(fd, i == 0 ? top.c_str() : name.c_str(), O_RDONLY | O_DIRECTORY);
        ::close(fd);
        ASSERT_GE(fd = next, 0);
        if (i < depth) {
            ASSERT_EQ(mkdirat(fd, name.c_str(), 0777), 0);
        }
    }
    const int file = openat(fd, "f.txt", O_WRONLY | O_CREAT, 0666);
    ASSERT_EQ(write(file, "abc", 3), 3);
    ::close(file);
    ::close(fd);
}

// A chain of folders deeper than the descriptor limit, longer than a host path can be, or both:
// the walks count, measure and remove it whole. The levels past the descriptor limit go by
// their path from the deepest folder still held, which stays short of the host's path limit
// while the whole path is over it.
struct DeepCase {
    const char* name;
    int depth;
    std::size_t nameLength;
    rlim_t descriptorLimit; // 0: the process's own
};

class DeepTree : public ToolkitTest, public ::testing::WithParamInterface<DeepCase> {};

TEST_P(DeepTree, IsWalkedWhole) {
    const DeepCase& c = GetParam();
    const std::string name(c.nameLength, 'd');
    makeChain(drives->host("E:\\"), "deep", name, c.depth);
    drives->makeTree("E:\\", {"keep\\"});
    const auto walks = [] {
        const std::int32_t count = countfolders("E:\\deep");
        const std::int64_t size = foldersize("E:\\deep");
        const bool removed = removetree("E:\\deep");
        return std::to_string(count) + " " + std::to_string(size) + " " + std::to_string(removed) +
               " " + itemkind("E:\\deep");
    };
    const std::string answer =
        c.descriptorLimit ? withDescriptorLimit(c.descriptorLimit, walks) : walks();
    EXPECT_EQ(answer, std::to_string(c.depth) + " 3 1 n");
    EXPECT_EQ(drives->listTree("E:\\"), std::vector<std::string>{"keep\\"});
    std::string deepest = "E:\\deep";
    for (int i = 0; i < c.depth; ++i)
        deepest += "\\" + name;
    EXPECT_TRUE(traceHas("About to remove empty" + deepest));
}

INSTANTIATE_TEST_SUITE_P(Chains, DeepTree,
                         ::testing::Values(
                             // 300 levels with 64 descriptors.
                             DeepCase{"deeperThanTheDescriptorLimit", 300, 1, 64},
                             // 40 levels of 120-character names: the host path of the deepest
                             // folder is over 4,096 bytes, which no path operation can name.
                             DeepCase{"longerThanAHostPath", 40, 120, 0},
                             DeepCase{"deeperThanTheLimitAndLongerThanAHostPath", 120, 40, 64}),
                         [](const auto& tp) { return std::string(tp.param.name); });

// A folder of the tree is swapped for a link to a folder outside it at the moment the walk
// asks for one operation; nothing outside the tree may change.
struct SwapCase {
    const char* name;
    platform::FsOp op;
    const char* trigger; // the path whose operation sets off the swap
    const char* swapped; // the folder that becomes a link
};

class LinkSwap : public ToolkitTest, public ::testing::WithParamInterface<SwapCase> {};

TEST_P(LinkSwap, NothingOutsideTheTreeChanges) {
    const auto& c = GetParam();
    drives->makeTree("E:\\", {"t\\sub\\f.txt=1", "t\\sub\\inner\\g.txt=2", "t\\other\\h.txt",
                              "outside\\keep.txt=data", "outside\\x\\y.txt=y", "outside\\sub\\"});
    const std::string trigger = drives->host(c.trigger);
    const std::string swapped = drives->host(c.swapped);
    const std::string outside = drives->host("E:\\outside");
    const std::string parking = drives->host("E:\\moved");
    bool done = false;
    platform::setFaultHook([&](platform::FsOp op, const std::string& host) {
        if (!done && op == c.op && host == trigger) {
            done = true;
            fs::rename(swapped, parking);
            fs::create_directory_symlink(outside, swapped);
        }
        return platform::WinError::Success;
    });
    EXPECT_TRUE(removetree("E:\\t")) << c.name;
    platform::setFaultHook({});
    EXPECT_TRUE(done) << c.name;
    EXPECT_EQ(drives->listTree("E:\\outside"),
              (std::vector<std::string>{"keep.txt", "sub\\", "x\\", "x\\y.txt"}))
        << c.name;
    EXPECT_EQ(drives->readFile("E:\\outside\\keep.txt"), "data");
    EXPECT_FALSE(fs::is_symlink(swapped)) << c.name;
    EXPECT_EQ(itemkind("E:\\t"), 'n') << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Timings, LinkSwap,
    ::testing::Values(
        SwapCase{"before the folder is opened", platform::FsOp::OpenFolder, "E:\\t\\sub",
                 "E:\\t\\sub"},
        SwapCase{"before it is listed", platform::FsOp::List, "E:\\t\\sub", "E:\\t\\sub"},
        SwapCase{"while its files go", platform::FsOp::DeleteFile, "E:\\t\\sub\\f.txt",
                 "E:\\t\\sub"},
        SwapCase{"before it is removed", platform::FsOp::RemoveFolder, "E:\\t\\sub", "E:\\t\\sub"},
        SwapCase{"a deeper one before it is listed", platform::FsOp::List, "E:\\t\\sub\\inner",
                 "E:\\t\\sub\\inner"},
        SwapCase{"the top before it is opened", platform::FsOp::OpenFolder, "E:\\t", "E:\\t"},
        SwapCase{"the top before it is listed", platform::FsOp::List, "E:\\t", "E:\\t"}),
    [](const auto& p) {
        std::string n = p.param.name;
        for (auto& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return n;
    });

TEST_F(HandleWalkTest, ChildFormsAnswerAsThePathForms) {
    const std::vector<std::string> tree = {"a\\ro.txt=keep", "b\\c\\d.txt=12345", "b\\e\\",
                                           "f.txt=xy"};
    drives->makeTree("E:\\left\\t", tree);
    drives->makeTree("E:\\right\\t", tree);
    ASSERT_EQ(platform::setReadOnly("E:\\left\\t\\a\\ro.txt", true), platform::WinError::Success);
    ASSERT_EQ(platform::setReadOnly("E:\\right\\t\\a\\ro.txt", true), platform::WinError::Success);
    platform::FolderHandle right;
    ASSERT_EQ(platform::FolderHandle::open("E:\\right", right), platform::WinError::Success);

    EXPECT_EQ(countfoldersIn(right, "t"), countfolders("E:\\left\\t"));
    EXPECT_EQ(foldersizeIn(right, "t"), foldersize("E:\\left\\t"));
    EXPECT_EQ(foldersizeIn(right, "t"), 11);

    EXPECT_FALSE(removetree("E:\\left\\t"));
    const auto pathTrace = traceLines();
    drives->writeFile("D:\\hulp\\tracer.log", "");
    EXPECT_FALSE(removetreeIn(right, "t"));
    auto handleTrace = traceLines();
    for (auto& line : handleTrace) {
        for (std::size_t at; (at = line.find("E:\\right")) != std::string::npos;)
            line.replace(at, 8, "E:\\left");
    }
    EXPECT_EQ(handleTrace, pathTrace);
    EXPECT_EQ(drives->listTree("E:\\right"), drives->listTree("E:\\left"));
}

TEST_F(HandleWalkTest, ChildFormsNeverEnterALink) {
    drives->makeTree("E:\\", {"p\\", "outside\\x\\", "outside\\keep.txt=data"});
    fs::create_directory_symlink(drives->host("E:\\outside"), drives->host("E:\\p\\link"));
    platform::FolderHandle p;
    ASSERT_EQ(platform::FolderHandle::open("E:\\p", p), platform::WinError::Success);
    EXPECT_EQ(countfoldersIn(p, "link"), 0);
    EXPECT_EQ(foldersizeIn(p, "link"), 0);
    EXPECT_TRUE(removetreeIn(p, "link"));
    EXPECT_EQ(drives->listTree("E:\\"),
              (std::vector<std::string>{"outside\\", "outside\\keep.txt", "outside\\x\\", "p\\"}));
}

} // namespace
