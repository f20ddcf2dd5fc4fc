// The main of the tests without windows: a fixed locale for the programs they start, and a
// configuration folder of the tests' own (in the build tree), so that no test or program it
// starts reads or writes the user's stores (registry, drive letters).
#include <gtest/gtest.h>

#ifdef VEK_TEST_READ_AHEAD
#include "platform/read_ahead.h"
#endif

#include <cstdlib>

#include "test_support/test_data_home.h"

int main(int argc, char** argv) {
    setenv("LC_ALL", "C.UTF-8", 1);
    setenv("XDG_CONFIG_HOME", VEK_TEST_CONFIG_HOME, 1);
    // The home trash too is the tests' own, where the temporary drives are: a run's cleaning
    // moves what it removes there, never into the user's trash.
    const testsupport::TestDataHome dataHome;
#ifdef VEK_TEST_READ_AHEAD
    platform::setReadAheadSettings(
        platform::ReadAheadSettings{VEK_TEST_READ_AHEAD, 6, false, 4096});
#endif
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
