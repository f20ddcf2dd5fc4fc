// The pure path and text routines, across root forms and trailing separators.
#include "toolkit/myfiletools.h"

#include <gtest/gtest.h>

#include <string>

using namespace toolkit;

namespace {

// One path with the expected answer of each routine; stripped is what stripbackslash leaves.
struct PathCase {
    std::string path;
    std::string parentdir;
    std::string parentdirbare;
    std::string lastname;
    std::string stripped;
};

class PathShape : public ::testing::TestWithParam<PathCase> {};

TEST_P(PathShape, ParentLastNameAndStrip) {
    const PathCase& c = GetParam();
    EXPECT_EQ(parentdir(c.path), c.parentdir);
    EXPECT_EQ(parentdirbare(c.path), c.parentdirbare);
    EXPECT_EQ(lastname(c.path), c.lastname);
    // stripbackslash changes its argument in place, so it gets a copy of the constant parameter.
    std::string s = c.path;
    stripbackslash(s);
    EXPECT_EQ(s, c.stripped);
}

INSTANTIATE_TEST_SUITE_P(
    RootForms, PathShape,
    ::testing::Values(PathCase{"C:\\x", "C:\\", "C:", "x", "C:\\x"},
                      PathCase{"C:\\a\\b", "C:\\a", "C:\\a", "b", "C:\\a\\b"},
                      PathCase{"C:\\a\\b\\", "C:\\a\\b", "C:\\a\\b", "b", "C:\\a\\b"},
                      PathCase{"C:\\", "C:\\", "C:", "", "C:"},
                      PathCase{"C:", "C:", "C:", "", "C:"},
                      PathCase{"C:\\a\\\\", "C:\\a\\", "C:\\a\\", "", "C:\\a\\"},
                      PathCase{"\\\\server\\share\\", "\\\\server\\share", "\\\\server\\share",
                               "share", "\\\\server\\share"},
                      PathCase{"\\\\server\\share\\d", "\\\\server\\share", "\\\\server\\share",
                               "d", "\\\\server\\share\\d"},
                      PathCase{"rel\\dir", "rel", "rel", "dir", "rel\\dir"},
                      PathCase{"name", "name", "name", "", "name"},
                      PathCase{"ab\\c", "ab\\", "ab", "c", "ab\\c"}, PathCase{"", "", "", "", ""}));

struct SubCase {
    std::string parent;
    std::string path;
    // True when path is the parent itself or lies below it.
    bool sub;
};

class SubPath : public ::testing::TestWithParam<SubCase> {};

TEST_P(SubPath, Answers) {
    EXPECT_EQ(issubpath(GetParam().parent, GetParam().path), GetParam().sub)
        << GetParam().parent << " / " << GetParam().path;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SubPath,
    ::testing::Values(SubCase{"C:\\Data", "c:\\data\\x", true},
                      SubCase{"C:\\Data", "C:\\Database", false},
                      SubCase{"C:\\A", "C:\\A.txt", false}, SubCase{"c:\\A", "C:\\a\\b", true},
                      SubCase{"C:", "C:\\a\\b", true}, SubCase{"C:\\a", "C:\\a", true},
                      SubCase{"C:\\a\\", "C:\\a\\b", false}, SubCase{"C:\\a\\b", "C:\\a", false},
                      SubCase{"a\\b", "a-1", false}, SubCase{"a", "a-1\\b", false},
                      SubCase{"\\\\srv\\share", "\\\\SRV\\Share\\x", true}));

struct NameCase {
    std::string path;
    std::string name;
};

class NameNoExt : public ::testing::TestWithParam<NameCase> {};

TEST_P(NameNoExt, Answers) {
    EXPECT_EQ(namenoext(GetParam().path), GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NameNoExt,
    ::testing::Values(NameCase{"C:\\p\\My.Project.vek", "My.Project"}, NameCase{"C:\\p\\.vek", ""},
                      NameCase{"C:\\p\\Name", "Name"}, NameCase{"C:Proj.vek", "Proj"},
                      NameCase{"Proj.vek", "Proj"}, NameCase{"C:\\p.d\\name", "name"},
                      NameCase{"C:\\p\\a.", "a"}, NameCase{"C:\\p\\", ""}, NameCase{"", ""}));

struct LastPosCase {
    std::string part;
    std::string text;
    // Counted from 1, so that 0 can mean "not found".
    std::size_t pos;
};

class LastPos : public ::testing::TestWithParam<LastPosCase> {};

TEST_P(LastPos, Answers) {
    EXPECT_EQ(lastpos(GetParam().part, GetParam().text), GetParam().pos)
        << GetParam().part << " in " << GetParam().text;
}

// In C:\a\b the backslashes are characters 3 and 5, and the answer is 5. Matches may overlap: "aa"
// fits "aaa" at 1 and at 2, which gives 2. An empty part, or one longer than the text, gives 0.
INSTANTIATE_TEST_SUITE_P(Cases, LastPos,
                         ::testing::Values(LastPosCase{"\\", "C:\\a\\b", 5},
                                           LastPosCase{"\\", "C:\\x", 3},
                                           LastPosCase{"\\", "abc", 0},
                                           LastPosCase{"ab", "abxab", 4},
                                           LastPosCase{"aa", "aaa", 2}, LastPosCase{"abc", "ab", 0},
                                           LastPosCase{"", "abc", 0}, LastPosCase{"x", "", 0},
                                           LastPosCase{".", ".vek", 1}));

// The characters are turned one by one with no regard to path parts, so the drive colon and the
// backslash change places as well.
TEST(ReverseStr, Texts) {
    EXPECT_EQ(reversestr("abc"), "cba");
    EXPECT_EQ(reversestr(""), "");
    EXPECT_EQ(reversestr("C:\\a"), "a\\:C");
}

struct ShortenCase {
    std::string text;
    unsigned width;
    std::string result;
};

class ShortenText : public ::testing::TestWithParam<ShortenCase> {};

TEST_P(ShortenText, Answers) {
    EXPECT_EQ(shortentext(GetParam().text, GetParam().width), GetParam().result);
}

// The end of the text is kept, and the three dots count towards the width: width 8 leaves 8 - 3 =
// 5 characters, "...56789". A text that fits is unchanged, which is why the empty one stays empty
// at width 0. Below width 3 the dots still come whole, so the result can be longer than the width.
INSTANTIATE_TEST_SUITE_P(Cases, ShortenText,
                         ::testing::Values(ShortenCase{"0123456789", 8, "...56789"},
                                           ShortenCase{"0123456789", 10, "0123456789"},
                                           ShortenCase{"0123456789", 11, "0123456789"},
                                           ShortenCase{"0123456789", 3, "..."},
                                           ShortenCase{"0123456789", 2, "..."},
                                           ShortenCase{"0123456789", 0, "..."},
                                           ShortenCase{"", 0, ""},
                                           ShortenCase{"0123456789", 4, "...9"},
                                           // width is taken as a 16-bit number: 65536 + 8 acts as 8
                                           ShortenCase{"0123456789", 65536u + 8u, "...56789"}));

struct GroupCase {
    std::string in;
    std::string out;
};

class GroupDigits : public ::testing::TestWithParam<GroupCase> {};

TEST_P(GroupDigits, Answers) {
    EXPECT_EQ(groupdigits(GetParam().in), GetParam().out);
}

// Dots are set every three characters from the right, so 1234567 becomes 1.234.567. A leading
// minus is not counted: -123 gets no dot after its sign. The characters need not be digits, as
// abcdefg is grouped the same way.
INSTANTIATE_TEST_SUITE_P(Cases, GroupDigits,
                         ::testing::Values(GroupCase{"1234567", "1.234.567"},
                                           GroupCase{"123456", "123.456"},
                                           GroupCase{"-1234", "-1.234"}, GroupCase{"123", "123"},
                                           GroupCase{"-123", "-123"}, GroupCase{"1000", "1.000"},
                                           GroupCase{"", ""}, GroupCase{"-", "-"},
                                           GroupCase{"abcdefg", "a.bcd.efg"}));

// A to Z give 1 to 26 in either case, and other characters give 0. The characters @, [, ` and {
// stand directly before and after the two letter ranges, so a range check that is off by one fails
// here.
TEST(DriveNumber, LettersOfBothCasesAndOthers) {
    const struct {
        char c;
        int n;
    } cases[] = {{'A', 1}, {'a', 1},  {'B', 2}, {'b', 2}, {'Z', 26}, {'z', 26},
                 {'1', 0}, {'\\', 0}, {'@', 0}, {'[', 0}, {'`', 0},  {'{', 0}};
    for (const auto& c : cases)
        EXPECT_EQ(drivenumber(c.c), c.n) << c.c;
}

} // namespace
