// TMytxt: path, first line, append, empty; one box per failure.
#include "stored/mytxt.h"

#include "platform/file_system.h"
#include "test_support/scripted_dialogs.h"
#include "test_support/temp_drives.h"

#include <gtest/gtest.h>

using namespace stored;

namespace {

TEST(MytxtInit, Paths) {
    testsupport::ScriptedDialogs dialogs;
    const struct {
        std::string loc;
        std::string programFolder;
        std::string path;
    } cases[] = {
        {"", "E:\\prog", "E:\\prog\\copiedfolder.tmp"},
        {"", "E:\\", "E:\\copiedfolder.tmp"},
        {"C:\\", "E:\\prog", "C:\\copiedfolder.tmp"},
        {"C:\\data", "E:\\prog", "C:\\data\\copiedfolder.tmp"},
        {"C:\\data\\", "E:\\prog", "C:\\data\\copiedfolder.tmp"},
    };
    for (const auto& c : cases) {
        TMytxt txt(dialogs);
        txt.Loc = c.loc;
        txt.Nm = "copiedfolder.tmp";
        // Loc and Nm have to be set before this call, since init builds the path from them.
        txt.init(c.programFolder);
        EXPECT_EQ(txt.path(), c.path) << c.loc;
    }
}

class Mytxt : public ::testing::Test {
  protected:
    void SetUp() override {
        drives.addDrive('E');
        drives.makeTree("E:\\", {"prog\\"});
        txt.Nm = "copiedfolder.tmp";
        txt.init("E:\\prog");
    }
    // The fault hook is set through a free function and is not part of the fixture, so it would
    // outlive a test that ends early and make later tests fail.
    void TearDown() override { platform::setFaultHook({}); }

    // This has to match what init builds in SetUp from the program folder and Nm, since the tests
    // use it to reach the same file behind the object's back.
    static constexpr const char* Path = "E:\\prog\\copiedfolder.tmp";
    testsupport::TempDrives drives;
    testsupport::ScriptedDialogs dialogs;
    // Declared after dialogs because it is constructed from it; members are built in this order
    // and destroyed in reverse.
    TMytxt txt{dialogs};
};

TEST_F(Mytxt, ReadLineAnswersTheFirstLine) {
    // The line ends at the first CR or LF, whichever comes first, and blanks are kept. A file that
    // starts with a line break answers an empty line, not the second one.
    const struct {
        std::string bytes;
        std::string line;
    } cases[] = {
        {"C:\\first\r\nC:\\second\r\n", "C:\\first"},
        {"C:\\only", "C:\\only"},
        {"lf\nsecond", "lf"},
        {"cr\rsecond", "cr"},
        {"", ""},
        {"\r\nsecond", ""},
        {" blanks kept \r\n", " blanks kept "},
    };
    for (const auto& c : cases) {
        drives.writeFile(Path, c.bytes);
        EXPECT_EQ(txt.readline(), c.line);
    }
    // An empty file is a valid answer and shows no box.
    EXPECT_TRUE(dialogs.shown().empty());
}

TEST_F(Mytxt, ReadLineOfAMissingFileShowsOneBox) {
    // A missing file answers the same empty string as an empty one; only the box tells the two
    // apart.
    EXPECT_EQ(txt.readline(), "");
    EXPECT_EQ(dialogs.texts(),
              std::vector<std::string>{"Unable to read in file E:\\prog\\copiedfolder.tmp."});
    EXPECT_EQ(dialogs.shown()[0].kind, platform::MsgKind::Error);
}

TEST_F(Mytxt, WriteLineCreatesAndAppends) {
    txt.writeline("C:\\a");
    EXPECT_EQ(drives.readFile(Path), "C:\\a\r\n");
    txt.writeline("C:\\b");
    EXPECT_EQ(drives.readFile(Path), "C:\\a\r\nC:\\b\r\n");
    EXPECT_EQ(txt.readline(), "C:\\a");
    EXPECT_TRUE(dialogs.shown().empty());
}

TEST_F(Mytxt, CopyStartLeavesExactlyOneLine) {
    drives.writeFile(Path, "C:\\old\r\nC:\\older\r\n");
    // writeline appends, so both old lines would stay in front without this call and readline
    // would still answer C:\old.
    txt.emptyfile();
    txt.writeline("D:\\picked folder");
    EXPECT_EQ(drives.readFile(Path), "D:\\picked folder\r\n");
    EXPECT_EQ(txt.readline(), "D:\\picked folder");
    EXPECT_TRUE(dialogs.shown().empty());
}

// The one line replaces the file in one step: a disk that is full at that moment leaves the
// folder remembered before, never an empty file.
TEST_F(Mytxt, WriteOnlyReplacesOrLeavesTheOldLine) {
    drives.writeFile(Path, "C:\\old\r\n");
    const std::string host = drives.host(Path);
    platform::setFaultHook([&](platform::FsOp op, const std::string& path) {
        // Only a write to this one file fails; every other operation passes, so the result cannot
        // come from a fault elsewhere.
        return op == platform::FsOp::Write && path == host ? platform::WinError::DiskFull
                                                           : platform::WinError::Success;
    });
    txt.writeonly("D:\\new");
    EXPECT_EQ(drives.readFile(Path), "C:\\old\r\n");
    EXPECT_EQ(dialogs.texts(),
              std::vector<std::string>{
                  "Unable to write to file E:\\prog\\copiedfolder.tmp. Probably disk full."});
    // The same call succeeds once the fault is gone, so the failed attempt has left nothing behind
    // that blocks a retry.
    platform::setFaultHook({});
    txt.writeonly("D:\\new");
    EXPECT_EQ(drives.readFile(Path), "D:\\new\r\n");
}

TEST_F(Mytxt, EmptyFileCreatesOrEmpties) {
    txt.emptyfile();
    EXPECT_TRUE(platform::fileExists(Path));
    EXPECT_EQ(drives.readFile(Path), "");
    drives.writeFile(Path, "x\r\n");
    txt.emptyfile();
    EXPECT_EQ(drives.readFile(Path), "");
    EXPECT_TRUE(dialogs.shown().empty());
}

// Each failing operation shows exactly its one box and leaves the file as it was.
struct FailCase {
    // Used as the suffix of the generated test name, so it has to be unique and made of letters
    // and digits only.
    std::string name;
    std::string loc;      // the file's folder
    bool readOnly;        // the existing file is read-only
    platform::FsOp fault; // an injected fault on the file (Attributes: none)
    int operation;        // 0 readline, 1 writeline, 2 emptyfile
    std::string message;
};

class MytxtFailure : public ::testing::TestWithParam<FailCase> {};

TEST_P(MytxtFailure, ShowsOneBox) {
    const FailCase& c = GetParam();
    testsupport::TempDrives drives;
    drives.addDrive('E');
    drives.makeTree("E:\\", {"prog\\"});
    testsupport::ScriptedDialogs dialogs;
    TMytxt txt(dialogs);
    txt.Loc = c.loc;
    txt.Nm = "copiedfolder.tmp";
    txt.init("E:\\prog");
    // Some cases name a folder that does not exist. There no file can be prepared, and the last
    // check becomes that none was created, instead of that the content was kept.
    const bool exists = platform::folderExists(c.loc);
    if (exists)
        drives.writeFile(txt.path(), "kept\r\n");
    // The attribute is set after the content has been written, since a read-only file would refuse
    // that content too.
    if (c.readOnly) {
        ASSERT_EQ(platform::setReadOnly(txt.path(), true), platform::WinError::Success);
    }
    if (c.fault != platform::FsOp::Attributes) {
        const std::string host = drives.host(txt.path());
        // The capture is by value: it copies the case behind the reference c and the host path, so
        // the hook does not depend on the locals of this block.
        platform::setFaultHook([=](platform::FsOp op, const std::string& h) {
            return op == c.fault && h == host ? platform::WinError::DiskFull
                                              : platform::WinError::Success;
        });
    }
    // A value readline would not give here, so the check for an empty answer fails if nothing was
    // assigned.
    std::string answer = "unset";
    if (c.operation == 0)
        answer = txt.readline();
    else if (c.operation == 1)
        txt.writeline("new");
    else
        txt.emptyfile();
    // Cleared before the checks, which access the file again, and because this fixture has no
    // TearDown to do it.
    platform::setFaultHook({});

    // Comparing the whole list also catches a second box, not just a wrong text.
    EXPECT_EQ(dialogs.texts(), std::vector<std::string>{c.message});
    if (c.operation == 0) {
        EXPECT_EQ(answer, "");
    }
    if (exists) {
        EXPECT_EQ(drives.readFile(txt.path()), "kept\r\n");
    } else {
        EXPECT_FALSE(platform::fileExists(txt.path()));
    }
}

// The test body compares with FsOp::Attributes directly, so both places have to change together;
// otherwise the cases without a fault would install a hook.
constexpr platform::FsOp NoFault = platform::FsOp::Attributes;

// The first five cases fail through real conditions, a missing folder or drive or a read-only
// file; the last two need the injected fault. The write message mentions a full disk whatever the
// cause was.
INSTANTIATE_TEST_SUITE_P(
    Cases, MytxtFailure,
    ::testing::Values(
        FailCase{"WriteMissingFolder", "E:\\gone", false, NoFault, 1,
                 "Unable to write to file E:\\gone\\copiedfolder.tmp. Probably disk full."},
        FailCase{"EmptyMissingFolder", "E:\\gone", false, NoFault, 2,
                 "Unable to empty file E:\\gone\\copiedfolder.tmp."},
        FailCase{"ReadMissingDrive", "Q:\\x", false, NoFault, 0,
                 "Unable to read in file Q:\\x\\copiedfolder.tmp."},
        FailCase{"WriteReadOnly", "E:\\prog", true, NoFault, 1,
                 "Unable to write to file E:\\prog\\copiedfolder.tmp. Probably disk full."},
        FailCase{"EmptyReadOnly", "E:\\prog", true, NoFault, 2,
                 "Unable to empty file E:\\prog\\copiedfolder.tmp."},
        FailCase{"WriteRefused", "E:\\prog", false, platform::FsOp::Write, 1,
                 "Unable to write to file E:\\prog\\copiedfolder.tmp. Probably disk full."},
        FailCase{"ReadRefused", "E:\\prog", false, platform::FsOp::OpenRead, 0,
                 "Unable to read in file E:\\prog\\copiedfolder.tmp."}),
    [](const auto& p) { return p.param.name; });

} // namespace
