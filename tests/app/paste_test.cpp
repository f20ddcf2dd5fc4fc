/*
 * Runs app::preparePaste on temporary drives with scripted dialogs, one table row at a time, and
 * pins the outcome, the target folder and the wording of the box. A row lays out drive D, names
 * the remembered source and the destination, and queues any answer before the call is made. The
 * plan that comes back is compared with the row, and listings of drive D from before and after
 * show that planning left the disk alone. A separate test calls pasteCopyName directly to check
 * its counting.
 */
#include "app/paste_prep.h"
#include "test_support/scripted_dialogs.h"
#include "test_support/temp_drives.h"

#include <gtest/gtest.h>

namespace {

using Outcome = app::PastePlan::Outcome;

// One row of the table. The target is compared only when the outcome is Run, so the other rows
// leave it empty, and an empty message means that no box at all may appear.
struct PasteCase {
    const char* name;
    // A trailing backslash makes a folder and its absence a file: "Data\" is a folder, while
    // "VekCopy of Data" in the row copyNameTakenByAFile is a file.
    std::vector<std::string> tree; // folders and files on drive D
    std::string remembered;
    std::string destination;
    // Filled only in the rows that expect the overwrite question: true is Yes and leads to Run,
    // false is No and leads to Return.
    std::vector<bool> answers;
    Outcome outcome;
    std::string target;
    std::string message; // the one box shown, if any
};

class PastePrepTest : public ::testing::TestWithParam<PasteCase> {};

TEST_P(PastePrepTest, ChecksAndNamesTheNewFolder) {
    const auto& c = GetParam();
    testsupport::TempDrives drives;
    drives.addDrive('D');
    // Drive E stays empty, but it has to exist because the driveRoot row uses its root as the
    // source.
    drives.addDrive('E');
    drives.makeTree("D:\\", c.tree);
    testsupport::ScriptedDialogs dialogs;
    for (bool a : c.answers)
        a ? dialogs.answerYes() : dialogs.answerNo();

    // Listed after the tree is built, so the comparison at the end sees only what preparePaste
    // did.
    const auto before = drives.listTree("D:\\");
    const auto plan = app::preparePaste(c.remembered, c.destination, dialogs);
    EXPECT_EQ(plan.outcome, c.outcome);
    if (c.outcome == Outcome::Run) {
        EXPECT_EQ(plan.target, c.target);
    }
    if (c.message.empty()) {
        // On failure the text of the unexpected box is printed. The count is tested first because
        // front() of an empty list is undefined.
        EXPECT_EQ(dialogs.count(), 0u) << (dialogs.count() ? dialogs.texts().front() : "");
    } else {
        // ASSERT and not EXPECT, since the next line takes front() and must not run when no box
        // was shown.
        ASSERT_EQ(dialogs.count(), 1u);
        EXPECT_EQ(dialogs.texts().front(), c.message);
    }
    // Preparing never creates anything.
    EXPECT_EQ(drives.listTree("D:\\"), before);
}

// The folder name Data is part of the text, so it fits only rows whose source folder is called
// Data.
const std::string Overwrite = "Warning: This folder already contains a folder named Data. If you "
                              "continue it will be overwritten! Continue??";

INSTANTIATE_TEST_SUITE_P(
    Cases, PastePrepTest,
    ::testing::Values(
        PasteCase{"intoOtherFolder",
                  {"Data\\", "Backup\\"},
                  "D:\\Data",
                  "D:\\Backup",
                  {},
                  Outcome::Run,
                  "D:\\Backup\\Data",
                  ""},
        PasteCase{"intoItsParent",
                  {"Data\\"},
                  "D:\\Data",
                  "D:\\",
                  {},
                  Outcome::Run,
                  "D:\\VekCopy of Data",
                  ""},
        PasteCase{"intoItsParentAgain",
                  {"Data\\", "VekCopy of Data\\"},
                  "D:\\Data",
                  "D:",
                  {},
                  Outcome::Run,
                  "D:\\VekCopy (2) of Data",
                  ""},
        PasteCase{"intoItsParentThirdTime",
                  {"P\\Data\\", "P\\VekCopy of Data\\", "P\\VekCopy (2) of Data\\"},
                  "D:\\P\\Data",
                  "D:\\P",
                  {},
                  Outcome::Run,
                  "D:\\P\\VekCopy (3) of Data",
                  ""},
        PasteCase{"copyNameTakenByAFile",
                  {"Data\\", "VekCopy of Data"},
                  "D:\\Data",
                  "D:\\",
                  {},
                  Outcome::Run,
                  "D:\\VekCopy (2) of Data",
                  ""},
        PasteCase{"driveRoot",
                  {"Backup\\"},
                  "E:\\",
                  "D:\\Backup",
                  {},
                  Outcome::Run,
                  "D:\\Backup\\E_",
                  ""},
        PasteCase{"trailingBackslashes",
                  {"Data\\", "Backup\\"},
                  "D:\\Data\\",
                  "D:\\Backup\\",
                  {},
                  Outcome::Run,
                  "D:\\Backup\\Data",
                  ""},
        PasteCase{"existingNameYes",
                  {"Data\\", "Backup\\Data\\"},
                  "D:\\Data",
                  "D:\\Backup",
                  {true},
                  Outcome::Run,
                  "D:\\Backup\\Data",
                  Overwrite},
        PasteCase{"existingNameNo",
                  {"Data\\", "Backup\\Data\\"},
                  "D:\\Data",
                  "D:\\Backup",
                  {false},
                  Outcome::Return,
                  "",
                  Overwrite},
        PasteCase{"noSource",
                  {"Backup\\"},
                  "",
                  "D:\\Backup",
                  {},
                  Outcome::GiveUp,
                  "",
                  "No source folder! Before pasting right-click on the folder to copy first, then "
                  "choose Vekador."},
        PasteCase{"sourceGone",
                  {"Backup\\"},
                  "D:\\Gone\\",
                  "D:\\Backup",
                  {},
                  Outcome::GiveUp,
                  "",
                  "Invalid source folder: D:\\Gone!! Unable to paste."},
        PasteCase{"sourceIsAFile",
                  {"f.txt", "Backup\\"},
                  "D:\\f.txt",
                  "D:\\Backup",
                  {},
                  Outcome::GiveUp,
                  "",
                  "Invalid source folder: D:\\f.txt!! Unable to paste."},
        PasteCase{"destinationGone",
                  {"Data\\"},
                  "D:\\Data",
                  "D:\\Nowhere\\",
                  {},
                  Outcome::GiveUp,
                  "",
                  "Invalid destination folder: D:\\Nowhere!! Unable to paste."},
        PasteCase{"ontoItself",
                  {"Data\\"},
                  "D:\\Data",
                  "D:\\Data\\",
                  {},
                  Outcome::GiveUp,
                  "",
                  "Cannot copy D:\\Data: The destination folder is the same as the source folder."},
        PasteCase{
            "ontoItselfOtherCase",
            {"Data\\"},
            "D:\\Data",
            "d:\\Data",
            {},
            Outcome::GiveUp,
            "",
            "Cannot copy D:\\Data: The destination folder is a subfolder of the source folder."},
        PasteCase{
            "intoASubfolder",
            {"Data\\Sub\\"},
            "D:\\Data",
            "D:\\Data\\Sub",
            {},
            Outcome::GiveUp,
            "",
            "Cannot copy D:\\Data: The destination folder is a subfolder of the source folder."},
        PasteCase{"sharedPrefixIsNoSubfolder",
                  {"Data\\", "Data-1\\"},
                  "D:\\Data",
                  "D:\\Data-1",
                  {},
                  Outcome::Run,
                  "D:\\Data-1\\Data",
                  ""},
        // The volume (ext4, tmpfs) counts letter case: Data and data are two folders.
        PasteCase{"caseSensitiveSiblingIsNoSubfolder",
                  {"d\\Data\\", "d\\data\\"},
                  "D:\\d\\Data",
                  "D:\\d\\data",
                  {},
                  Outcome::Run,
                  "D:\\d\\data\\Data",
                  ""},
        PasteCase{"nameCheckCountsCase",
                  {"a\\Data\\", "A\\Data\\"},
                  "D:\\a\\Data",
                  "D:\\A",
                  {false},
                  Outcome::Return,
                  "",
                  Overwrite},
        PasteCase{"rememberedHostPath",
                  {"Backup\\"},
                  "/srv/photos",
                  "D:\\Backup",
                  {},
                  Outcome::GiveUp,
                  "",
                  "Invalid source folder: /srv/photos!! Unable to paste."},
        PasteCase{"parentInOtherCase",
                  {"Data\\"},
                  "D:\\Data",
                  "d:",
                  {},
                  Outcome::Run,
                  "d:\\VekCopy of Data",
                  ""}),
    [](const auto& tp) { return std::string(tp.param.name); });

TEST(PasteCopyName, CountsUpPastEveryTakenName) {
    testsupport::TempDrives drives;
    drives.addDrive('D');
    // The first copy name carries no number and the numbering starts at 2. With 2 to 11 added
    // below, eleven names are taken, so 12 is the first free number, beyond the step from one
    // digit to two.
    std::vector<std::string> taken{"VekCopy of Data\\"};
    for (int n = 2; n <= 11; ++n)
        taken.push_back("VekCopy (" + std::to_string(n) + ") of Data\\");
    drives.makeTree("D:\\", taken);
    // The destination comes without a backslash, and the result must have one between drive and
    // name.
    EXPECT_EQ(app::pasteCopyName("D:", "Data"), "D:\\VekCopy (12) of Data");
}

} // namespace
