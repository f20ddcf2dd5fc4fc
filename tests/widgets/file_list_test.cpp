// The file list and the filter box that carries a mask to it.
#include "test_support/temp_drives.h"
#include "widgets/file_list_box.h"

#include <gtest/gtest.h>

namespace {

struct MaskCase {
    const char* name;
    const char* mask;
    std::vector<std::string> shown;
};

class FileMasks : public ::testing::TestWithParam<MaskCase> {
  protected:
    void SetUp() override {
        drives.addDrive('D');
        // The folder sub.txt matches *.txt by name and still has to stay out of the results.
        drives.makeTree("D:\\", {"F\\a.txt", "F\\B.TXT", "F\\c.doc", "F\\.hidden", "F\\noext",
                                 "F\\ab.txt", "F\\sub\\", "F\\sub.txt\\"});
    }
    testsupport::TempDrives drives;
};

TEST_P(FileMasks, ShowMatchingFilesOnly) {
    TFileListBox list;
    list.setDirectory("D:\\F");
    // The mask is set after the folder, so setting it must filter the names again.
    list.setMask(GetParam().mask);
    EXPECT_EQ(list.names(), GetParam().shown);
}

// Names sort without regard to case, whatever the order of the masks: "*.doc;*.txt" still puts
// c.doc last. A question mark stands for exactly one character, so "a?.txt" takes ab.txt but not
// a.txt. *.* also takes noext, which has no dot.
INSTANTIATE_TEST_SUITE_P(
    Table, FileMasks,
    ::testing::Values(
        MaskCase{"all", "*.*", {".hidden", "a.txt", "ab.txt", "B.TXT", "c.doc", "noext"}},
        MaskCase{"oneExtensionAnyCase", "*.txt", {"a.txt", "ab.txt", "B.TXT"}},
        MaskCase{"upperMask", "*.TXT", {"a.txt", "ab.txt", "B.TXT"}},
        MaskCase{"severalMasks", "*.doc;*.txt", {"a.txt", "ab.txt", "B.TXT", "c.doc"}},
        MaskCase{"questionMark", "a?.txt", {"ab.txt"}},
        MaskCase{"noExtensionTakesStarDot", "noext.*", {"noext"}},
        MaskCase{"nothing", "*.rtf", {}}),
    [](const auto& tp) { return std::string(tp.param.name); });

TEST(FileList, FileNameIsTheSelectedFilesFullPath) {
    testsupport::TempDrives drives;
    drives.addDrive('D');
    drives.makeTree("D:\\", {"a.txt", "F\\b.txt"});
    TFileListBox list;
    list.setDirectory("D:\\");
    // With no row selected the name is empty.
    EXPECT_EQ(list.FileName(), "");
    list.setCurrentRow(0);
    EXPECT_EQ(list.FileName(), "D:\\a.txt");
    list.setDirectory("D:\\F");
    // The row is chosen again after the folder changes, and row 0 now means b.txt.
    list.setCurrentRow(0);
    EXPECT_EQ(list.FileName(), "D:\\F\\b.txt");
}

TEST(FilterBox, CarriesTheFirstPairsMaskToItsFileList) {
    testsupport::TempDrives drives;
    drives.addDrive('D');
    drives.makeTree("D:\\", {"a.txt", "b.doc", "c.xls"});
    TFileListBox list;
    list.setDirectory("D:\\");
    TFilterComboBox filter;
    // The list is attached first, so setFilter can pass the mask on at once.
    filter.setFileList(&list);
    filter.setFilter("custom files|*.txt");
    EXPECT_EQ(filter.count(), 1);
    EXPECT_EQ(filter.currentText().toStdString(), "custom files");
    EXPECT_EQ(list.Mask(), "*.txt");
    EXPECT_EQ(list.names(), std::vector<std::string>{"a.txt"});
    // A new filter starts at its first pair again, and both of that pair's masks apply.
    filter.setFilter("custom files|*.doc;*.xls|All|*.*");
    EXPECT_EQ(list.names(), (std::vector<std::string>{"b.doc", "c.xls"}));
    // Index 1 is the second pair, All.
    filter.setCurrentIndex(1);
    EXPECT_EQ(list.Mask(), "*.*");
}

} // namespace
