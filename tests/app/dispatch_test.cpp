/*
 * Checks how the program starts from its arguments and how it ends. A test writes the settings and
 * the remembered folder to P: first, then starts the logic and calls dispatch, which answers true
 * when the main window is to open. The outcome is read back from the files on P: and from what the
 * port, the dialogs and the fixture recorded. The last test does the same with the real window,
 * which brings its own logic.
 */
#include "app/main_window.h"
#include "app_fixture.h"
#include "run/run_state.h"
#include "stored/settings.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>

namespace apptest {
namespace {

class DispatchTest : public AppFixture {
  protected:
    // Fills the CommandLine directly, so the reading of real arguments plays no part in these
    // tests.
    bool dispatch(const std::string& arg1, const std::string& arg2) {
        return logic->dispatch(app::CommandLine{arg1, arg2});
    }
    // The raw text with its line ends, so that the tests compare the file character by character.
    std::string remembered() { return readP("copiedfolder.tmp"); }
};

TEST_F(DispatchTest, CopyStartRemembersExactlyTheFolderAndWritesTheSettings) {
    // Two old lines, to show that a copy start replaces the content and does not add to it.
    drives.writeFile("P:\\copiedfolder.tmp", "D:\\Old\r\nD:\\Older\r\n");
    startLogic();
    EXPECT_FALSE(dispatch("D:\\Data\\", "copy"));
    // The folder is kept as given, final backslash included, and is the only line left.
    EXPECT_EQ(remembered(), "D:\\Data\\\r\n");
    EXPECT_TRUE(logic->ended());
    EXPECT_EQ(logic->exitCode(), 0);
    // The program is asked to quit exactly once, with code 0, and the main window is never shown.
    EXPECT_EQ(port.quitCodes, std::vector<int>{0});
    EXPECT_EQ(port.shown, 0);
    // No settings file was written beforehand, so the keys found here come from the defaults the
    // program saved as it ended. For "Picture big background=" just the key is looked for,
    // whatever its value.
    const std::string ini = readP("Vekador.ini");
    for (const char* key : {"[Projects]", "Location=P:\\", "Default Location=P:\\",
                            "Allowed drive=All", "Log location=P:\\", "Picture big background=",
                            "Enable=0", "Autoclose=0", "Remember source=0"})
        EXPECT_NE(ini.find(key), std::string::npos) << key;
    EXPECT_EQ(dialogs.count(), 0u);
}

// One start that must be treated as ordinary; explorerOn says whether the settings turn the verbs
// on.
struct OrdinaryCase {
    const char* name;
    std::string arg1;
    std::string arg2;
    bool explorerOn;
};

class OrdinaryStartTest : public DispatchTest,
                          public ::testing::WithParamInterface<OrdinaryCase> {};

TEST_P(OrdinaryStartTest, OpensTheMainWindow) {
    const auto& c = GetParam();
    // Both folders exist and a source is remembered, so a paste would have all it needs. That none
    // happens is then due to the arguments and the setting.
    drives.makeTree("D:\\", {"Data\\", "Backup\\"});
    drives.writeFile("P:\\copiedfolder.tmp", "D:\\Data\r\n");
    if (c.explorerOn)
        drives.writeFile("P:\\Vekador.ini", "[Explorer]\r\nEnable=1\r\n");
    startLogic();
    EXPECT_TRUE(dispatch(c.arg1, c.arg2));
    EXPECT_FALSE(logic->ended());
    EXPECT_FALSE(runwide.pastemode);
    EXPECT_TRUE(pastes.empty());
    // An ordinary start neither replaces nor empties the remembered folder.
    EXPECT_EQ(remembered(), "D:\\Data\r\n");
}

// "pasteWithVerbsOff" is the one row with both a folder and an exact verb, and there the setting
// is off. The others lack a verb, lack the folder or write the verb in another case, which does
// not count.
INSTANTIATE_TEST_SUITE_P(
    Cases, OrdinaryStartTest,
    ::testing::Values(OrdinaryCase{"noArguments", "", "", true},
                      OrdinaryCase{"folderOnly", "D:\\Backup", "", true},
                      OrdinaryCase{"CopyInOtherCase", "D:\\Backup", "Copy", true},
                      OrdinaryCase{"PASTEInOtherCase", "D:\\Backup", "PASTE", true},
                      OrdinaryCase{"pasteWithVerbsOff", "D:\\Backup", "paste", false},
                      OrdinaryCase{"verbWithoutFolder", "", "copy", true}),
    [](const auto& tp) { return std::string(tp.param.name); });

// One paste start: the two settings and the outcome of the run, followed by what must come of
// them.
struct PasteStartCase {
    const char* name;
    bool autoclose;
    bool remembersource;
    bool completes;
    bool loopRuns;          // the main window opens afterwards
    bool closeSequenceRuns; // settings written, remembered source emptied unless kept
};

class PasteStartTest : public DispatchTest, public ::testing::WithParamInterface<PasteStartCase> {};

TEST_P(PasteStartTest, EndsAsAutoCloseAndTheRunDecide) {
    const auto& c = GetParam();
    drives.makeTree("D:\\", {"Data\\", "Backup\\"});
    drives.writeFile("P:\\copiedfolder.tmp", "D:\\Data\r\n");
    // Holds only these three keys. The close sequence writes the full set, so a changed file shows
    // that it ran.
    drives.writeFile("P:\\Vekador.ini", std::string("[Explorer]\r\nEnable=1\r\nAutoclose=") +
                                            (c.autoclose ? "1" : "0") + "\r\nRemember source=" +
                                            (c.remembersource ? "1" : "0") + "\r\n");
    pasteCompletes = c.completes;
    startLogic();
    // Read after the start, so that only what dispatch writes counts as a change.
    const std::string iniBefore = readP("Vekador.ini");
    EXPECT_EQ(dispatch("D:\\Backup\\", "paste"), c.loopRuns);
    // Stops here when no paste was recorded, as the next line reads the first one.
    ASSERT_EQ(pastes.size(), 1u);
    // The paste goes to a folder named like the source inside the target: "D:\Data" into
    // "D:\Backup\" gives "D:\Backup\Data", with no doubled backslash.
    EXPECT_EQ(pastes[0], (std::pair<std::string, std::string>{"D:\\Data", "D:\\Backup\\Data"}));
    EXPECT_TRUE(pastemodeDuringPaste);
    // Paste mode has to be off only when the main window opens afterwards; when the program ends,
    // its state is left open here.
    EXPECT_FALSE(runwide.pastemode && c.loopRuns);
    EXPECT_EQ(logic->ended(), !c.loopRuns);
    const bool written = readP("Vekador.ini") != iniBefore;
    EXPECT_EQ(written, c.closeSequenceRuns);
    const bool emptied = remembered().empty();
    // The remembered source is emptied only by the close sequence, and not even then when Remember
    // source is on.
    EXPECT_EQ(emptied, c.closeSequenceRuns && !c.remembersource);
}

// With Auto close the program ends either way, but a cancelled run skips the close sequence:
// settings and remembered source stay as they were. Without Auto close the main window opens
// whether the run was completed or not.
INSTANTIATE_TEST_SUITE_P(
    Cases, PasteStartTest,
    ::testing::Values(PasteStartCase{"autoCloseCompleted", true, false, true, false, true},
                      PasteStartCase{"autoCloseCompletedKeepsSource", true, true, true, false,
                                     true},
                      PasteStartCase{"autoCloseCancelled", true, false, false, false, false},
                      PasteStartCase{"noAutoCloseCompleted", false, false, true, true, false},
                      PasteStartCase{"noAutoCloseCancelled", false, false, false, true, false}),
    [](const auto& tp) { return std::string(tp.param.name); });

TEST_F(DispatchTest, ACompletedAutoClosePasteClosesOnceEvenIfTheRunWindowDidNot) {
    drives.makeTree("D:\\", {"Data\\", "Backup\\"});
    drives.writeFile("P:\\copiedfolder.tmp", "D:\\Data\r\n");
    drives.writeFile("P:\\Vekador.ini", "[Explorer]\r\nEnable=1\r\nAutoclose=1\r\n");
    // The recorded run now answers that it completed without closing the main window, so dispatch
    // has to do it. The single quit code below shows that it happened once.
    runWindowClosesMain = false;
    startLogic();
    EXPECT_FALSE(dispatch("D:\\Backup", "paste"));
    EXPECT_EQ(port.quitCodes, std::vector<int>{0});
    EXPECT_EQ(remembered(), "");
}

TEST_F(DispatchTest, AFailedPasteClosesTheMainWindowWithTheCloseSequence) {
    drives.makeTree("D:\\", {"Backup\\"});
    drives.writeFile("P:\\Vekador.ini", "[Explorer]\r\nEnable=1\r\n");
    // This folder is never created, so the paste is refused before a run window is asked for.
    drives.writeFile("P:\\copiedfolder.tmp", "D:\\Gone\r\n");
    startLogic();
    EXPECT_FALSE(dispatch("D:\\Backup", "paste"));
    EXPECT_TRUE(pastes.empty());
    EXPECT_TRUE(dialogs.wasShown("Invalid source folder: D:\\Gone!! Unable to paste."));
    EXPECT_EQ(remembered(), "");
    // The settings written above lack this key, so finding it shows that the close sequence saved
    // the full set.
    EXPECT_NE(readP("Vekador.ini").find("Allowed drive=All"), std::string::npos);
}

TEST_F(DispatchTest, CloseEmptiesTheRememberedSourceUnlessKept) {
    for (bool keep : {false, true}) {
        // Written again in each round, because the first round's close empties it.
        drives.writeFile("P:\\copiedfolder.tmp", "D:\\Data\r\n");
        drives.writeFile("P:\\Vekador.ini", std::string("[Explorer]\r\nRemember source=") +
                                                (keep ? "1" : "0") + "\r\n");
        // Builds a new logic that has not ended yet; the one from the round before is dropped.
        startLogic();
        ASSERT_TRUE(dispatch("", ""));
        logic->closeMain();
        logic->closeMain(); // a second close changes nothing
        EXPECT_EQ(remembered(), keep ? "D:\\Data\r\n" : "") << keep;
        EXPECT_EQ(port.quitCodes.size(), 1u);
        // The port lives through both rounds, so its record is emptied by hand to keep the count
        // at one per round.
        port.quitCodes.clear();
    }
}

TEST_F(DispatchTest, ASettingsWriteThatFailsIsShownAndTheProgramStillEnds) {
    startLogic();
    ASSERT_TRUE(dispatch("", ""));
    // Set after the start, so only the write on closing is hit. Operations on the settings file
    // fail with AccessDenied, except Attributes ones; other files work as before.
    platform::setFaultHook([](platform::FsOp op, const std::string& host) {
        return op != platform::FsOp::Attributes && host.find("Vekador.ini") != std::string::npos
                   ? platform::WinError::AccessDenied
                   : platform::WinError::Success;
    });
    logic->closeMain();
    EXPECT_TRUE(dialogs.wasShown("Unable to write to P:\\Vekador.ini"));
    EXPECT_TRUE(logic->ended());
}

// Four choices in a row: a file without the right mark, a missing file, a cancelled dialog and a
// good project. Only the last may open anything or enter the histories.
TEST_F(DispatchTest, BrowseChecksTheProjectAndFillsBothHistories) {
    drives.writeFile("D:\\Good.vek", "vekproject=ok\r\ndestdrive=E:\r\n");
    drives.writeFile("D:\\Bad.vek", "vekproject=no\r\n");
    startLogic();
    dialogs.answerFile("D:\\Bad.vek");
    logic->runbrowseClick();
    EXPECT_TRUE(dialogs.wasShown("Invalid vek-project!"));
    dialogs.answerFile("D:\\Missing.vek");
    logic->runbrowseClick();
    EXPECT_TRUE(dialogs.wasShown("Cannot open file D:\\Missing.vek"));
    // No file name stands for a cancelled dialog.
    dialogs.answerFile(std::nullopt);
    logic->editbrowseClick();
    EXPECT_TRUE(runsOpened.empty());
    EXPECT_TRUE(editH->items.empty());

    dialogs.answerFile("D:\\Good.vek");
    logic->editbrowseClick();
    // The whole list is compared, so this also shows that the cancelled edit before it opened
    // nothing.
    EXPECT_EQ(editsOpened, std::vector<std::string>{"D:\\Good.vek"});
    EXPECT_EQ(editH->items, std::vector<std::string>{"D:\\Good.vek"});
    // A project chosen for editing goes into the run history too.
    EXPECT_EQ(runH->items, std::vector<std::string>{"D:\\Good.vek"});
    // Makes sure the entries 0 and 3 used below exist; 3 is the fourth dialog, the one that chose
    // the good project.
    ASSERT_GE(dialogs.filesAsked.size(), 4u);
    EXPECT_EQ(dialogs.filesAsked[0],
              (std::vector<std::string>{"Select VEK-file to run", app::ProjectFilter, "P:\\\\"}));
    EXPECT_EQ(dialogs.filesAsked[3][0], "Select VEK-file to edit");
}

TEST_F(DispatchTest, AChosenHistoryEntryGoesToTheTopOfBothAndOpens) {
    // Neither project file exists. The entry is still opened and moved up, so choosing from the
    // history does not depend on the file being there.
    drives.writeFile("P:\\runfiles.his", "D:\\A.vek\r\nD:\\Deleted.vek\r\n");
    startLogic();
    // Entries count from 0, so this is the second one, "D:\Deleted.vek".
    runH->itemclick(1);
    EXPECT_EQ(runsOpened, std::vector<std::string>{"D:\\Deleted.vek"});
    EXPECT_EQ(runH->items, (std::vector<std::string>{"D:\\Deleted.vek", "D:\\A.vek"}));
    // The edit history was empty before; the click in the run history put the entry there.
    EXPECT_EQ(editH->items, std::vector<std::string>{"D:\\Deleted.vek"});
}

// The window itself: named controls, Esc, and the close sequence through its close event.
TEST_F(DispatchTest, TheWindowClosesOnEscAndWritesTheSettings) {
    // The window is built from deps() with a logic of its own. startLogic is not called, so the
    // fixture's logic stays null and the checks go through window.logic().
    TMainF window(deps());
    EXPECT_EQ(window.windowTitle(), "Vekador");
    ASSERT_TRUE(window.dispatch(app::CommandLine{}));
    // The actions are found by object name, and a missing one is printed by that name.
    for (const char* name : {"New1",
                             "editbrowse",
                             "runbrowse",
                             "ExitMI",
                             "Defdest1",
                             "defdestdriveM",
                             "LocationProjects1",
                             "Locationofreportfile1",
                             "ChooseImage1",
                             "Reset1",
                             "ExpEnableMI",
                             "AutocloseMI",
                             "memsrcMI",
                             "View1",
                             "Empty1",
                             "Croplastrun1",
                             "Contents1",
                             "textversion",
                             "Website1",
                             "About1",
                             "Exit1",
                             "Chooseimage2",
                             "Removeimage1"})
        EXPECT_NE(window.findChild<QAction*>(name), nullptr) << name;
    EXPECT_EQ(window.findChild<QAction*>("ExitMI")->shortcut(), QKeySequence(Qt::Key_Escape));
    EXPECT_EQ(window.findChild<QAction*>("runbrowse")->shortcut(), QKeySequence("Ctrl+Alt+B"));
    EXPECT_EQ(window.findChild<QAction*>("ExpEnableMI")->text(), "&Enable Vekador");

    // Triggering the action must set the tick and the status text at once; the last check of the
    // test shows that the setting also reaches the file on closing.
    window.findChild<QAction*>("AutocloseMI")->trigger();
    EXPECT_TRUE(window.findChild<QAction*>("AutocloseMI")->isChecked());
    EXPECT_EQ(window.statusText(), "Auto close enabled");
    // Shown first, or the check that it is no longer visible after Esc would prove nothing.
    window.showMain();
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // sendEvent delivers the key directly and returns when it has been handled, so the results can
    // be checked right after it.
    QApplication::sendEvent(&window, &esc);
    EXPECT_TRUE(window.logic().ended());
    EXPECT_FALSE(window.isVisible());
    EXPECT_NE(readP("Vekador.ini").find("Autoclose=1"), std::string::npos);
}

} // namespace
} // namespace apptest
