// makefolderpath: a folder with its missing parents.
#include "toolkit/myfiletools.h"
#include "toolkit_fixture.h"

using namespace toolkit;

namespace {

struct MakeCase {
    // Also serves as the test's name in GoogleTest, so it must be unique and made of letters and
    // digits.
    std::string name;
    std::vector<std::string> before; // tree below E:\ beforehand
    std::string path;
    bool result;
    std::vector<std::string> after; // tree below E:\ afterwards
};

// ToolkitTest supplies the drives. Only the parameter interface is added, as TestWithParam would
// bring in the GoogleTest base class a second time.
class MakeFolderPath : public ToolkitTest, public ::testing::WithParamInterface<MakeCase> {};

TEST_P(MakeFolderPath, CreatesWhatIsMissing) {
    const MakeCase& c = GetParam();
    drives->makeTree("E:\\", c.before);
    EXPECT_EQ(makefolderpath(c.path), c.result) << c.path;
    // Compares the whole tree, so a stray folder left by a refused path fails the test too.
    EXPECT_EQ(drives->listTree("E:\\"), c.after) << c.path;
}

using V = std::vector<std::string>;

// True means that the folder is there afterwards, not that something was made: the drive root and
// an existing folder succeed with the tree unchanged. E:x fails for want of a backslash, and a
// file as a parent stops the call with nothing made.
INSTANTIATE_TEST_SUITE_P(
    Cases, MakeFolderPath,
    ::testing::Values(
        MakeCase{"AllLevelsFromTheRoot", {}, "E:\\a\\b\\c", true, V{"a\\", "a\\b\\", "a\\b\\c\\"}},
        MakeCase{"TrailingBackslash", {}, "E:\\a\\b\\", true, V{"a\\", "a\\b\\"}},
        MakeCase{"LowerCaseDrive", {}, "e:\\x", true, V{"x\\"}},
        MakeCase{"ExistingCreatesNothing", {"a\\b\\"}, "E:\\a\\b", true, V{"a\\", "a\\b\\"}},
        MakeCase{"OneLevelBelowExisting", {"a\\"}, "E:\\a\\n", true, V{"a\\", "a\\n\\"}},
        MakeCase{"DriveRoot", {}, "E:\\", true, V{}},
        MakeCase{"MissingDrive", {}, "Q:\\x", false, V{}},
        MakeCase{"NetworkPath", {}, "\\\\server\\share\\x", false, V{}},
        MakeCase{"NoBackslash", {}, "E:x", false, V{}},
        MakeCase{"FileInTheWay", {"f.txt"}, "E:\\f.txt\\sub", false, V{"f.txt"}},
        MakeCase{"FileInTheWayDeeper", {"a\\f"}, "E:\\a\\f\\b\\c", false, V{"a\\", "a\\f"}}),
    [](const auto& p) { return p.param.name; });

TEST_F(ToolkitTest, MakeFolderPathKeepsWhatItMadeBeforeAFailure) {
    // Only the second level fails: a is made first and stays, b is refused and c is not made.
    failOn(platform::FsOp::CreateFolder, "E:\\a\\b");
    EXPECT_FALSE(makefolderpath("E:\\a\\b\\c"));
    EXPECT_EQ(drives->listTree("E:\\"), (std::vector<std::string>{"a\\"}));
}

} // namespace
