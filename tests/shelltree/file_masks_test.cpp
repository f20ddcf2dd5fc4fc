// File masks (no backtracking, as stored) and the nearest existing folder of a path.
#include "shelltree/file_masks.h"
#include "shelltree/folder_path.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using shelltree::MaskMatch;

struct MaskCase {
    const char* name;
    const char* mask;
    bool matches;
};

class MaskMatchTable : public ::testing::TestWithParam<MaskCase> {};

// Case is ignored and the whole name must be used up. For "a.txt.txt" and "*.txt", the star takes
// "a", the first ".txt" matches the literal, and the second ".txt" is left over, so the result is
// false.
TEST_P(MaskMatchTable, MatchesAsStored) {
    const MaskCase& c = GetParam();
    EXPECT_EQ(MaskMatch(c.name, c.mask), c.matches)
        << "name '" << c.name << "' mask '" << c.mask << "'";
}

INSTANTIATE_TEST_SUITE_P(
    Masks, MaskMatchTable,
    ::testing::Values(MaskCase{"a.txt", "*.TXT", true}, MaskCase{"readme", "*.*", false},
                      MaskCase{"read.me", "*.*", true}, MaskCase{"abc", "a?c", true},
                      MaskCase{"abc", "ab?", true}, MaskCase{"ab", "ab?", false},
                      MaskCase{"axbyc", "a*b*c", true}, MaskCase{"a.txt.txt", "*.txt", false},
                      MaskCase{"a.txt", "*.txt", true}, MaskCase{"", "", true},
                      MaskCase{"x", "", false}, MaskCase{"", "*", true},
                      MaskCase{"anything", "*", true}, MaskCase{"ABC", "abc", true},
                      MaskCase{"abcd", "abc", false}, MaskCase{"abc", "abc*", true},
                      MaskCase{"xabc", "?abc", true}, MaskCase{"abc", "a*", true},
                      // The literal after "*" is taken at its first occurrence only.
                      MaskCase{"abab", "*ab", false}, MaskCase{"ab.c", "*.c", true},
                      MaskCase{"a", "a?", false}, MaskCase{"ab", "*?", true}));

// readBack can differ from value, because joining works on the trimmed parts: " a ; b " comes back
// as "a;b".
struct FileMaskCase {
    const char* value;
    std::vector<std::string> masks;
    const char* readBack;
};

class FileMaskTable : public ::testing::TestWithParam<FileMaskCase> {};

TEST_P(FileMaskTable, SplitsTrimsAndJoins) {
    const FileMaskCase& c = GetParam();
    const auto masks = shelltree::parseFileMask(c.value);
    EXPECT_EQ(masks, c.masks);
    EXPECT_EQ(shelltree::joinFileMask(masks), c.readBack);
}

// A blank value stands for "*.*", but a value of separators alone gives an empty list. The two
// must stay distinct, since they filter differently.
INSTANTIATE_TEST_SUITE_P(FileMasks, FileMaskTable,
                         ::testing::Values(FileMaskCase{"", {"*.*"}, "*.*"},
                                           FileMaskCase{"   ", {"*.*"}, "*.*"},
                                           FileMaskCase{";;", {}, ""},
                                           FileMaskCase{" a ; b ", {"a", "b"}, "a;b"},
                                           FileMaskCase{"*.txt;", {"*.txt"}, "*.txt"},
                                           FileMaskCase{"*.c;*.h", {"*.c", "*.h"}, "*.c;*.h"}));

// An empty list lets every name through, while "*.*" asks for a real dot and so turns "readme"
// away.
TEST(MatchesAnyMask, EmptyListPassesEverythingElseInOrder) {
    EXPECT_TRUE(shelltree::MatchesAnyMask("readme", {}));
    EXPECT_TRUE(shelltree::MatchesAnyMask("a.h", {"*.c", "*.h"}));
    EXPECT_FALSE(shelltree::MatchesAnyMask("readme", {"*.*"}));
}

struct NormalCase {
    const char* path;
    const char* expected;
};

class NormalizeTable : public ::testing::TestWithParam<NormalCase> {};

TEST_P(NormalizeTable, NearestExistingFolder) {
    // The lookup compares exact text, so a folder that should be found with and without its
    // closing backslash is listed in both spellings.
    const std::set<std::string> folders = {"C:\\",     "C:\\a",     "C:\\a\\",
                                           "C:\\a\\b", "\\\\srv\\", "\\\\srv\\s\\",
                                           "E:\\",     "C:dir",     "C:\\a\\b\\"};
    auto exists = [&](const std::string& path) { return folders.count(path) > 0; };
    const NormalCase& c = GetParam();
    EXPECT_EQ(shelltree::NormalizeFolderPath(c.path, exists, "C:\\work"), c.expected) << c.path;
}

// A path that exists comes back as given. Otherwise it is shortened until a listed folder is
// reached, and the backslash stays: "C:\a\missing" gives "C:\a\". With no listed folder on the way
// the result is empty, as for "Q:\missing". "C:dir" is found under that spelling and then
// completed with the working directory, so "C:\work\dir" itself need not be listed.
INSTANTIATE_TEST_SUITE_P(
    Paths, NormalizeTable,
    ::testing::Values(NormalCase{"C:\\a\\b", "C:\\a\\b"},
                      NormalCase{"C:\\a\\b\\x\\y", "C:\\a\\b\\"},
                      NormalCase{"C:\\a\\missing", "C:\\a\\"}, NormalCase{"C:\\missing", "C:\\"},
                      NormalCase{"Q:\\missing", ""}, NormalCase{"a\\b", ""}, NormalCase{"\\a", ""},
                      NormalCase{"", ""}, NormalCase{"\\\\srv\\s\\x", "\\\\srv\\s\\"},
                      NormalCase{"C:dir", "C:\\work\\dir"}, NormalCase{"E:\\x\\", "E:\\"}));

} // namespace
