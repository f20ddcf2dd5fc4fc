// The directory lists: their entries for deep folders, drive roots and network roots, what
// setting Directory does, and the drive box that moves them.
#include "platform/file_system.h"
#include "test_support/temp_drives.h"
#include "widgets/directory_list_box_hv.h"
#include "widgets/drive_combo_box.h"
#include "widgets/file_list_box.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

using widgets::EntryKind;

// The HV list with its folder set directly, as a network path cannot be made current here.
class ProbeHV : public TDirectoryListBoxHV {
  public:
    // Goes round setDirectory, which also has to make the folder current. The folder is stored
    // first because rebuildlist takes no argument and works from the member.
    void showFolder(const std::string& folder) {
        m_directory = folder;
        rebuildlist();
    }
};

// The parts of an entry that are compared as a whole. The path is left out, and the tests check it
// on chosen entries.
struct Expected {
    std::string text;
    EntryKind kind;
    int level;
};

// Copies the entries in list order, so a comparison also checks the order of the rows.
std::vector<Expected> entriesOf(const TDirectoryListBox& list) {
    std::vector<Expected> out;
    for (const auto& e : list.entries())
        out.push_back({e.text, e.kind, e.level});
    return out;
}

// Comparing two vectors of Expected in EXPECT_EQ needs this. It sits in the same namespace as the
// type so that argument-dependent lookup finds it.
bool operator==(const Expected& a, const Expected& b) {
    return a.text == b.text && a.kind == b.kind && a.level == b.level;
}

// GoogleTest picks this up by name to print a failed comparison. The kind is shown as its number,
// between the text and the level.
void PrintTo(const Expected& e, std::ostream* os) {
    *os << e.text << "/" << static_cast<int>(e.kind) << "/" << e.level;
}

class DirectoryList : public ::testing::Test {
  protected:
    void SetUp() override {
        // The drive has to be there before the tree is made on it. Names ending in a backslash are
        // folders, so file.txt is the one plain file. The mixed case and the leading dots give the
        // sorting and hidden-folder tests something to tell apart.
        drives.addDrive('D');
        drives.makeTree("D:\\", {"Windows\\System32\\gamma\\", "Windows\\System32\\Alpha\\",
                                 "Windows\\System32\\.hidden\\", "Windows\\System32\\beta\\",
                                 "Windows\\System32\\file.txt", "Windows\\System32\\Beta2\\",
                                 "Data\\", ".cache\\"});
    }
    testsupport::TempDrives drives;
};

TEST_F(DirectoryList, DeepFolderListsTheWayDownThenItsFoldersHiddenOnesIncluded) {
    TDirectoryListBoxHV list;
    ASSERT_EQ(list.setDirectory("D:\\Windows\\System32"), platform::WinError::Success);
    EXPECT_EQ(list.Directory(), "D:\\Windows\\System32");
    EXPECT_EQ(entriesOf(list), (std::vector<Expected>{{"D:\\", EntryKind::Opened, 0},
                                                      {"Windows", EntryKind::Opened, 1},
                                                      {"System32", EntryKind::Current, 2},
                                                      {".hidden", EntryKind::Closed, 3},
                                                      {"Alpha", EntryKind::Closed, 3},
                                                      {"beta", EntryKind::Closed, 3},
                                                      {"Beta2", EntryKind::Closed, 3},
                                                      {"gamma", EntryKind::Closed, 3}}));
    // The selected entry is the current folder, and the widget's row has the same index as the
    // entry.
    EXPECT_EQ(list.selectedEntry(), 2);
    EXPECT_EQ(list.currentRow(), 2);
    EXPECT_EQ(list.entries()[1].path, "D:\\Windows");
    EXPECT_EQ(list.entries()[4].path, "D:\\Windows\\System32\\Alpha");
    EXPECT_EQ(platform::currentFolder(), "D:\\Windows\\System32");
}

TEST_F(DirectoryList, DriveRootIsTheOnlyEntryThatIsNotClosed) {
    TDirectoryListBoxHV list;
    // The drive letter is given in lower case and expected back in upper case.
    ASSERT_EQ(list.setDirectory("d:\\"), platform::WinError::Success);
    EXPECT_EQ(list.Directory(), "D:\\");
    EXPECT_EQ(entriesOf(list), (std::vector<Expected>{{"D:\\", EntryKind::Current, 0},
                                                      {".cache", EntryKind::Closed, 1},
                                                      {"Data", EntryKind::Closed, 1},
                                                      {"Windows", EntryKind::Closed, 1}}));
    EXPECT_EQ(list.selectedEntry(), 0);
}

TEST_F(DirectoryList, TheBaseListLeavesHiddenFoldersOut) {
    TDirectoryListBox list;
    ASSERT_EQ(list.setDirectory("D:\\Windows\\System32"), platform::WinError::Success);
    std::vector<std::string> closed;
    for (const auto& e : list.entries())
        if (e.kind == EntryKind::Closed)
            closed.push_back(e.text);
    // Same folder as in the HV test, but .hidden is missing. The way down is unchanged, so the
    // current folder is still entry 2.
    EXPECT_EQ(closed, (std::vector<std::string>{"Alpha", "beta", "Beta2", "gamma"}));
    EXPECT_EQ(list.entries()[2].kind, EntryKind::Current);
}

TEST_F(DirectoryList, NetworkRootComesFirstAndAnUnreadableFolderListsNothing) {
    ProbeHV list;
    list.showFolder("\\\\srv\\share\\a");
    // Server and share together form one root entry at level 0, so the first folder below them is
    // level 1. No closed entries follow, as the share cannot be read.
    EXPECT_EQ(entriesOf(list), (std::vector<Expected>{{"\\\\srv\\share\\", EntryKind::Opened, 0},
                                                      {"a", EntryKind::Current, 1}}));
    EXPECT_EQ(list.entries()[1].path, "\\\\srv\\share\\a");
    EXPECT_EQ(list.selectedEntry(), 1);
    list.showFolder("\\\\srv\\share\\a\\b");
    EXPECT_EQ(entriesOf(list), (std::vector<Expected>{{"\\\\srv\\share\\", EntryKind::Opened, 0},
                                                      {"a", EntryKind::Opened, 1},
                                                      {"b", EntryKind::Current, 2}}));
}

TEST_F(DirectoryList, ReadFolderNamesCountsFoldersOnly) {
    TDirectoryListBoxHV list;
    std::vector<std::string> names{"kept"};
    // Names are added to what the vector already holds: one kept name and five folders make six.
    // The result counts only the folders found by this call.
    EXPECT_EQ(list.readfoldernames("D:\\Windows\\System32", names), 5);
    EXPECT_EQ(names.size(), 6u);
    EXPECT_EQ(list.readfoldernames("D:\\Data", names), 0);
    // A missing folder gives 0, just as the empty Data does, so the count alone cannot tell the
    // two apart.
    EXPECT_EQ(list.readfoldernames("D:\\none", names), 0);
}

// Both lists keep whether they listed their folder's folders to the end: a folder that opens
// and cannot be read shows no folders, as ever, and its list says why; the next folder that
// lists whole clears it.
TEST_F(DirectoryList, TheListsTellWhetherTheyListedTheirFolderWhole) {
    // The hook is given host paths, so the folder is translated before the comparison.
    const std::string system32 = drives.host("D:\\Windows\\System32");
    platform::setFaultHook([system32](platform::FsOp op, const std::string& host) {
        // Only reading the listing of this one folder fails. Opening it still works, which is why
        // setDirectory below reports success.
        return op == platform::FsOp::ListRead && host == system32 ? platform::WinError::IoDevice
                                                                  : platform::WinError::Success;
    });
    TDirectoryListBox base;
    TDirectoryListBoxHV hv;
    // The cast gives both elements one pointer type, without which the braced list would not
    // compile.
    for (TDirectoryListBox* list : {&base, static_cast<TDirectoryListBox*>(&hv)}) {
        ASSERT_EQ(list->setDirectory("D:\\Windows\\System32"), platform::WinError::Success);
        EXPECT_EQ(list->listingError(), platform::WinError::IoDevice);
        // With no closed entries after it, the current folder is the last entry.
        EXPECT_EQ(list->entries().back().kind, EntryKind::Current);
        ASSERT_EQ(list->setDirectory("D:\\Windows"), platform::WinError::Success);
        EXPECT_EQ(list->listingError(), platform::WinError::Success);
    }
    // An empty hook ends the fault for the tests that follow.
    platform::setFaultHook({});
}

TEST(JoinPath, OneBackslashBetween) {
    EXPECT_EQ(joinpath("C:\\", "x"), "C:\\x");
    EXPECT_EQ(joinpath("C:\\a", "x"), "C:\\a\\x");
    EXPECT_EQ(joinpath("\\\\srv\\share\\", "*.*"), "\\\\srv\\share\\*.*");
    // An empty folder still gets the backslash, so the result is "\x" and not "x".
    EXPECT_EQ(joinpath("", "x"), "\\x");
}

TEST_F(DirectoryList, SettingDirectoryFeedsTheFileListAndRaisesChangeOnce) {
    TDirectoryListBoxHV list;
    TFileListBox files;
    list.setFileList(&files);
    // The file list is attached before the folder is set, and has followed it by the time
    // setDirectory returns.
    QSignalSpy changed(&list, &TDirectoryListBox::changed);
    ASSERT_EQ(list.setDirectory("D:\\Windows\\System32"), platform::WinError::Success);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(files.Directory(), "D:\\Windows\\System32");
    EXPECT_EQ(files.names(), std::vector<std::string>{"file.txt"});
}

TEST_F(DirectoryList, AFolderThatCannotBeMadeCurrentLeavesEverythingAsItWas) {
    TDirectoryListBoxHV list;
    ASSERT_EQ(list.setDirectory("D:\\Data"), platform::WinError::Success);
    // The spies are made after the first move, so its signal is not counted.
    QSignalSpy changed(&list, &TDirectoryListBox::changed);
    QSignalSpy failed(&list, &TDirectoryListBox::failed);
    EXPECT_NE(list.setDirectory("D:\\missing"), platform::WinError::Success);
    EXPECT_NE(list.setDirectory("Q:\\"), platform::WinError::Success);
    EXPECT_FALSE(list.openFolder("D:\\Windows\\System32\\file.txt"));
    EXPECT_EQ(changed.count(), 0);
    // Three calls fail, yet the signal is expected once, so not every failure raises it.
    EXPECT_EQ(failed.count(), 1);
    EXPECT_EQ(list.Directory(), "D:\\Data");
    EXPECT_EQ(platform::currentFolder(), "D:\\Data");
    EXPECT_EQ(list.entries().back().text, "Data");
}

TEST_F(DirectoryList, DoubleClickOpensTheEntry) {
    TDirectoryListBoxHV list;
    ASSERT_EQ(list.setDirectory("D:\\Windows\\System32"), platform::WinError::Success);
    QSignalSpy doubleClicked(&list, &TDirectoryListBox::doubleClicked);
    // The signal is raised by hand, so no window or mouse is needed. Row 1 is Windows, one step
    // up.
    emit list.itemDoubleClicked(list.item(1));
    EXPECT_EQ(list.Directory(), "D:\\Windows");
    // The rows now belong to D:\Windows, where row 2 is System32, so the item is fetched anew.
    emit list.itemDoubleClicked(list.item(2));
    EXPECT_EQ(list.Directory(), "D:\\Windows\\System32");
    EXPECT_EQ(doubleClicked.count(), 2);
}

TEST_F(DirectoryList, DriveBoxShowsMappedDrivesAndMovesItsListToTheRoot) {
    drives.addDrive('G');
    TDriveComboBox box;
    TDirectoryListBox list;
    box.setDirList(&list);
    QSignalSpy changed(&box, &TDriveComboBox::changed);
    // findText gives -1 when nothing matches, so 0 or more means the drive is listed.
    ASSERT_GE(box.findText(QString::fromStdString("d: [" + drives.hostRoot('D') + "]")), 0);
    ASSERT_GE(box.findText(QString::fromStdString("g: [" + drives.hostRoot('G') + "]")), 0);
    box.setDrive('G');
    EXPECT_EQ(box.Drive(), 'g');
    EXPECT_EQ(list.Directory(), "G:\\");
    EXPECT_EQ(changed.count(), 1);
    // The same drive in the other case is no change and raises nothing.
    box.setDrive('g');
    EXPECT_EQ(changed.count(), 1);
    // Unlike setDrive, showDrive moves the box without raising changed.
    box.showDrive('D');
    EXPECT_EQ(box.Drive(), 'd');
    EXPECT_EQ(changed.count(), 1);
}

} // namespace
