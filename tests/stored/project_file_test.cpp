// Project files: line splitting, key lookup, validity, items, the written form.
#include "stored/project_file.h"

#include "test_support/temp_drives.h"

#include <gtest/gtest.h>

using namespace stored;
using V = std::vector<std::string>;

namespace {

// Takes the project file format from raw bytes to answers and back. splitLines cuts bytes into
// lines, a ProjectFile built over those lines answers key lookups, validity and items, compose
// gives the bytes for a new file, and read fills a ProjectFile from a temporary drive. The rules
// for lines, keys and validity stand in tables that feed one parameterized test each, so a further
// rule is a further row.
struct SplitCase {
    std::string name;
    std::string bytes;
    V lines;
};

class SplitLines : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitLines, Splits) {
    EXPECT_EQ(splitLines(GetParam().bytes), GetParam().lines);
}

// CR LF counts as one end, but LF CR as two, so "a\n\rb" has an empty line in the middle. An end
// closes its line and opens no new one: "a\r\nb\r\n" is two lines, not three. The NUL rows pass a
// length because a string built from the bare literal would already stop at the NUL.
INSTANTIATE_TEST_SUITE_P(
    Ends, SplitLines,
    ::testing::Values(SplitCase{"CrLf", "a\r\nb\r\n", V{"a", "b"}},
                      SplitCase{"LoneCr", "a\rb\r", V{"a", "b"}},
                      SplitCase{"LoneLf", "a\nb", V{"a", "b"}},
                      SplitCase{"Mixed", "a\r\nb\rc\nd", V{"a", "b", "c", "d"}},
                      SplitCase{"LfCrIsTwoEnds", "a\n\rb", V{"a", "", "b"}},
                      SplitCase{"BlankLines", "a\r\n\r\nb\r\n\r\n", V{"a", "", "b", ""}},
                      SplitCase{"OnlyAnEnd", "\r\n", V{""}}, SplitCase{"Empty", "", V{}},
                      SplitCase{"NulEndsTheText", std::string("a\r\nb\0c\r\nd", 10), V{"a", "b"}},
                      SplitCase{"NulFirst", std::string("\0a", 2), V{}},
                      SplitCase{"BlanksKept", " a = b \r\n", V{" a = b "}}),
    [](const auto& p) { return p.param.name; });

struct LookupCase {
    std::string name;
    V lines;
    std::string key;
    // Empty both for a key that is missing and for one with nothing after its equals sign; value()
    // does not tell the two apart.
    std::string value;
};

class KeyLookup : public ::testing::TestWithParam<LookupCase> {};

TEST_P(KeyLookup, FindsTheFirstMatchingLine) {
    EXPECT_EQ(ProjectFile(GetParam().lines).value(GetParam().key), GetParam().value);
}

// The key is everything before the first equals sign, compared whole and without case. So "item1
// =x" has the key "item1 " with a blank and does not answer to "item1", while "item1=C:\\a=b"
// keeps the second equals sign in its value.
INSTANTIATE_TEST_SUITE_P(
    Cases, KeyLookup,
    ::testing::Values(
        LookupCase{"Plain", V{"destdrive=e:"}, "destdrive", "e:"},
        LookupCase{"KeyCaseIgnored", V{"DestDrive=e:"}, "destdrive", "e:"},
        LookupCase{"FirstCounts", V{"destdrive=e:", "destdrive=f:"}, "destdrive", "e:"},
        LookupCase{"BlankBeforeEqualsDoesNotMatch", V{"item1 =x"}, "item1", ""},
        LookupCase{"ValueKeepsEquals", V{"item1=C:\\a=b"}, "item1", "C:\\a=b"},
        LookupCase{"ValueKeepsBlanks", V{"destkind= ZIP "}, "destkind", " ZIP "},
        LookupCase{"EmptyValue", V{"item1="}, "item1", ""},
        LookupCase{"MissingKey", V{"a=b"}, "item1", ""},
        LookupCase{"LinesWithoutEqualsSkipped", V{"destdrive", "destdrive=x"}, "destdrive", "x"},
        LookupCase{"PrefixIsNoMatch", V{"item10=x", "item1x=y"}, "item1", ""},
        LookupCase{"EmptyKeyLine", V{"=v"}, "", "v"}),
    [](const auto& p) { return p.param.name; });

struct ValidCase {
    std::string line;
    bool valid;
};

class Validity : public ::testing::TestWithParam<ValidCase> {};

// Case is ignored in the key but not in the value, and a blank on either side of "ok" makes the
// file invalid.
TEST_P(Validity, VekprojectMustBeExactlyOk) {
    EXPECT_EQ(ProjectFile(V{GetParam().line, "destdrive=e:"}).isProject(), GetParam().valid)
        << GetParam().line;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Validity,
    ::testing::Values(ValidCase{"vekproject=ok", true}, ValidCase{"VekProject=ok", true},
                      ValidCase{"VEKPROJECT=ok", true}, ValidCase{"vekproject=OK", false},
                      ValidCase{"vekproject= ok", false}, ValidCase{"vekproject=ok ", false},
                      ValidCase{"vekproject=", false}, ValidCase{"nothing", false}));

// Items are looked up by number from item1 upwards until one is missing or empty, so item1 and
// item3 give just the first. The order of the lines plays no part: item2 before ITEM1 still gives
// C:\\a, then C:\\b.
TEST(ProjectItems, StopAtTheFirstGap) {
    const struct {
        V lines;
        V items;
    } cases[] = {
        {V{"item1=C:\\a", "item2=D:\\"}, V{"C:\\a", "D:\\"}},
        {V{"item1=C:\\a", "item3=C:\\c"}, V{"C:\\a"}},
        {V{"item1="}, V{}},
        {V{"item2=C:\\b"}, V{}},
        {V{"item2=C:\\b", "ITEM1=C:\\a"}, V{"C:\\a", "C:\\b"}},
        {V{"item1=C:\\a", "item1=C:\\z", "item01=C:\\y"}, V{"C:\\a"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProjectFile(c.lines).items(), c.items);
}

TEST(ProjectCompose, WritesTheEntriesInOrderWithCrLf) {
    EXPECT_EQ(ProjectFile::compose("e:", "ZIP100MB", {"C:\\Data\\Mail", "D:\\Projects"}),
              "vekproject=ok\r\ndestdrive=e:\r\ndestkind=ZIP100MB\r\nitem1=C:\\Data\\Mail\r\n"
              "item2=D:\\Projects\r\n");
    // "<default>" must pass through writing and reading as ordinary text, angle brackets included.
    const ProjectFile back(splitLines(ProjectFile::compose("<default>", "CDR", {"C:\\x"})));
    EXPECT_TRUE(back.isProject());
    EXPECT_EQ(back.destdrive(), "<default>");
    EXPECT_EQ(back.destkind(), "CDR");
    EXPECT_EQ(back.items(), V{"C:\\x"});
}

TEST(ProjectRead, ReadsAFileAndAnswersTheOpenError) {
    testsupport::TempDrives drives;
    drives.addDrive('E');
    // Each kind of line end appears here, so read has to split the way splitLines does.
    drives.writeFile("E:\\p\\My.Project.vek",
                     "VekProject=ok\rdestdrive=e:\ndestkind=HD\r\nitem1=C:\\a=b\r\n");
    ProjectFile project;
    ASSERT_EQ(ProjectFile::read("E:\\p\\My.Project.vek", project), platform::WinError::Success);
    EXPECT_TRUE(project.isProject());
    EXPECT_EQ(project.destdrive(), "e:");
    EXPECT_EQ(project.destkind(), "HD");
    EXPECT_EQ(project.items(), V{"C:\\a=b"});

    // Three ways to fail: no such file in an existing folder, a drive that was not added, and a
    // folder in place of a file. Only success is ruled out; the exact error is left open.
    ProjectFile missing;
    EXPECT_NE(ProjectFile::read("E:\\p\\none.vek", missing), platform::WinError::Success);
    EXPECT_NE(ProjectFile::read("Q:\\p.vek", missing), platform::WinError::Success);
    EXPECT_NE(ProjectFile::read("E:\\p", missing), platform::WinError::Success);
}

} // namespace
