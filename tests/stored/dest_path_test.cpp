// destpathof: the destination folder of one source item.
#include "stored/project_file.h"

#include <gtest/gtest.h>

using namespace stored;

namespace {

// One call of destpathof and its answer; an empty result means that the source is refused. A name
// is built from the destination, "\VEKcopy_drive_", the drive letter and the rest of the source,
// so C:\Data on e: gives e:\VEKcopy_drive_C\Data.
struct DestCase {
    std::string source;
    std::string destdrive;
    std::string defaultdest;
    std::optional<std::string> result;
};

class DestPathOf : public ::testing::TestWithParam<DestCase> {};

TEST_P(DestPathOf, Names) {
    const DestCase& c = GetParam();
    EXPECT_EQ(destpathof(c.source, c.destdrive, c.defaultdest), c.result)
        << c.source << " -> " << c.destdrive;
}

const std::optional<std::string> None;

INSTANTIATE_TEST_SUITE_P(
    Names, DestPathOf,
    ::testing::Values(
        DestCase{"C:\\Data\\Mail", "e:", "X:\\any", "e:\\VEKcopy_drive_C\\Data\\Mail"},
        DestCase{"c:\\Data\\Mail\\", "e:", "", "e:\\VEKcopy_drive_c\\Data\\Mail"},
        DestCase{"D:\\", "e:", "", "e:\\VEKcopy_drive_D"},
        DestCase{"D:", "e:", "", "e:\\VEKcopy_drive_D"},
        DestCase{"C:\\Data", "<default>", "F:\\Backup", "F:\\Backup\\VEKcopy_drive_C\\Data"},
        DestCase{"C:\\Data", "<default>", "F:\\", "F:\\\\VEKcopy_drive_C\\Data"},
        DestCase{"C:\\Data", "x", "", "x\\VEKcopy_drive_C\\Data"},
        DestCase{"C:\\Data", "<DEFAULT>", "F:\\B", "<DEFAULT>\\VEKcopy_drive_C\\Data"},
        DestCase{"C:\\Data", "", "", "\\VEKcopy_drive_C\\Data"},
        DestCase{"C:\\Data", "<default>", "", "\\VEKcopy_drive_C\\Data"},
        DestCase{"C:\\a\\\\", "e:", "", "e:\\VEKcopy_drive_C\\a\\"},
        DestCase{"C:\\..a\\b.", "e:", "", "e:\\VEKcopy_drive_C\\..a\\b."}));

// Accepted sources start with a letter and a colon, which rules out shares, relative names and
// "1:". A component that is exactly "." or ".." is refused wherever it stands, even in C:\a\..\,
// which would not leave the drive.
INSTANTIATE_TEST_SUITE_P(
    Refused, DestPathOf,
    ::testing::Values(DestCase{"\\\\server\\share", "e:", "", None},
                      DestCase{"\\\\server\\share\\d", "e:", "", None},
                      DestCase{"Data\\Mail", "e:", "", None}, DestCase{"C", "e:", "", None},
                      DestCase{"", "e:", "", None}, DestCase{"1:\\x", "e:", "", None},
                      DestCase{"C:\\a\\..\\..\\b", "e:", "", None},
                      DestCase{"C:\\..", "e:", "", None}, DestCase{"C:\\a\\.", "e:", "", None},
                      DestCase{"C:\\a\\.\\b", "e:", "", None},
                      DestCase{"C:\\a\\..\\", "e:", "", None}, DestCase{"C:..", "e:", "", None}));

// "/" separates components for the platform as "\" does, so a dot component written with it
// climbs just the same; and an item without "\" after its drive is relative to the current
// folder of that drive, which no destination name can follow.
INSTANTIATE_TEST_SUITE_P(
    RefusedAsTheLayerResolvesThem, DestPathOf,
    ::testing::Values(DestCase{"S:/../x", "T:", "", None}, DestCase{"S:\\data/..", "T:", "", None},
                      DestCase{"S:/./x", "T:", "", None}, DestCase{"S:\\a/../../b", "T:", "", None},
                      DestCase{"S:data", "T:", "", None}, DestCase{"S:data\\x", "T:", "", None},
                      DestCase{"S:.", "T:", "", None}));

// A "/" after the drive counts as a root and is copied unchanged. Unlike a trailing "\", a
// trailing "/" is kept, so S:/ ends in one.
INSTANTIATE_TEST_SUITE_P(SlashesThatStayBelowTheDrive, DestPathOf,
                         ::testing::Values(DestCase{"S:/data", "T:", "",
                                                    "T:\\VEKcopy_drive_S/data"},
                                           DestCase{"S:/", "T:", "", "T:\\VEKcopy_drive_S/"}));

} // namespace
