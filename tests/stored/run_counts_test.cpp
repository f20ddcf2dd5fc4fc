// The folder counts of the last runs, one per project, beside the histories.
#include "stored/run_counts.h"

#include "test_support/temp_drives.h"

#include <gtest/gtest.h>

using namespace stored;

namespace {

class RunCounts : public ::testing::Test {
  protected:
    void SetUp() override { drives.addDrive('P'); }
    testsupport::TempDrives drives;
};

TEST_F(RunCounts, KeptPerProjectNewestFirstAndFoundWithoutRegardToCase) {
    EXPECT_EQ(lastRunCount("P:", "L:\\a.vek"), std::nullopt); // no file yet
    ASSERT_EQ(keepRunCount("P:", "L:\\a.vek", 12), platform::WinError::Success);
    ASSERT_EQ(keepRunCount("P:", "L:\\with blanks\\b.vek", 7), platform::WinError::Success);
    ASSERT_EQ(keepRunCount("P:", "l:\\A.VEK", 40), platform::WinError::Success);
    EXPECT_EQ(lastRunCount("P:", "L:\\a.vek"), 40);
    EXPECT_EQ(lastRunCount("P:", "L:\\with blanks\\b.vek"), 7);
    EXPECT_EQ(lastRunCount("P:", "L:\\c.vek"), std::nullopt);
    EXPECT_EQ(drives.readFile("P:\\runcounts.his"), "40 l:\\A.VEK\r\n7 L:\\with blanks\\b.vek\r\n");
    // A root keeps its one backslash; no folder, no file.
    EXPECT_EQ(runCountsPath("P:\\"), "P:\\runcounts.his");
    EXPECT_EQ(runCountsPath("P:\\state"), "P:\\state\\runcounts.his");
    EXPECT_EQ(lastRunCount("", "L:\\a.vek"), std::nullopt);
}

TEST_F(RunCounts, DropsWhatItCannotReadAndKeepsTheNewestHundred) {
    drives.writeFile("P:\\runcounts.his",
                     "x L:\\bad.vek\r\n12\r\n-3 L:\\neg.vek\r\n5 L:\\ok.vek\r\n");
    EXPECT_EQ(lastRunCount("P:", "L:\\bad.vek"), std::nullopt);
    EXPECT_EQ(lastRunCount("P:", "L:\\neg.vek"), std::nullopt);
    EXPECT_EQ(lastRunCount("P:", "L:\\ok.vek"), 5);
    for (int i = 0; i < 120; ++i)
        ASSERT_EQ(keepRunCount("P:", "L:\\p" + std::to_string(i) + ".vek", i),
                  platform::WinError::Success);
    EXPECT_EQ(lastRunCount("P:", "L:\\p119.vek"), 119);
    EXPECT_EQ(lastRunCount("P:", "L:\\p20.vek"), 20);
    EXPECT_EQ(lastRunCount("P:", "L:\\p19.vek"), std::nullopt);
    EXPECT_EQ(lastRunCount("P:", "L:\\ok.vek"), std::nullopt);
    // A path that could not be read back as one line is not kept.
    EXPECT_NE(keepRunCount("P:", "L:\\two\nlines.vek", 1), platform::WinError::Success);
}

} // namespace
