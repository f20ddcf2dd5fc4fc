// The run window offscreen: its controls, states, volume filter, report rows and keys.
#include "platform/file_system.h"
#include "run/run_loader.h"
#include "run/run_state.h"
#include "run/run_window.h"
#include "stored/project_file.h"
#include "stored/settings.h"
#include "test_support/scripted_dialogs.h"
#include "test_support/temp_drives.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QFontInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTextBlock>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>
#include <set>

namespace {

// The mirror of S:\data on drive e: as stored::destpathof builds it, with the source's drive
// letter inside the folder name. The small e comes from the destdrive that window() passes on, and
// report lines are compared as whole strings, so the case matters here.
const std::string Dest = "e:\\VEKcopy_drive_S\\data";

// Drives a real TRunF over temporary drives, with scripted boxes in place of dialogs and counters
// in place of the main window. RunBClick and preview return only when the run is over, so tests
// look at the result straight after the call. What happens in the middle of a run is reached
// through the platform's fault hook, which is called from inside the file operations.
class RunWindow : public ::testing::Test {
  protected:
    testsupport::TempDrives drives;
    testsupport::ScriptedDialogs boxes;
    // Stands in for the main window: its callbacks count calls in shown, hidden and closed. They
    // capture the fixture, and dialogs points at boxes, so the link must not outlive the test.
    run::MainWindowLink link;
    int shown = 0;
    int hidden = 0;
    int closed = 0;

    void SetUp() override {
        for (char letter : {'S', 'E', 'L'})
            drives.addDrive(letter);
        // TSettings and runwide are globals shared by all tests. Several tests change TSettings
        // and TearDown puts back only runwide, so the settings have to be set afresh here.
        TSettings = stored::Settings{};
        TSettings.loglocation = "L:";
        TSettings.alloweddrive = "All";
        runwide = RunWideState{};
        link.dialogs = &boxes;
        link.showMain = [this] { ++shown; };
        link.hideMain = [this] { ++hidden; };
        link.closeMain = [this] { ++closed; };
        // An entry ending in a backslash is a folder, any other is a file. Below data there are
        // three folders (a, a\b and c), which is the "3 added" a full run reports; f.txt is there
        // to be a source that is no folder.
        drives.makeTree("S:\\", {"data\\a\\b\\", "data\\c\\", "f.txt"});
    }
    void TearDown() override { runwide = RunWideState{}; }

    // Writes the project file and answers its path. The path becomes the window's label, and the
    // preview tests read it back from that label to name the project.
    std::string writeProject(const std::vector<std::string>& items,
                             const std::string& destdrive = "e:") {
        drives.writeFile("L:\\p.vek", stored::ProjectFile::compose(destdrive, "HD", items));
        return "L:\\p.vek";
    }
    // A window filled as the loader fills it.
    std::unique_ptr<TRunF> window(const std::vector<std::string>& items,
                                  const std::string& destdrive = "e:") {
        auto w = std::make_unique<TRunF>(link);
        // With no pause between two looks at the input, a key pressed from inside a fault hook is
        // noticed even though this small tree is copied in a moment.
        w->setInputInterval(std::chrono::milliseconds(0));
        // Source and destination are added as a pair, so the same row in both lists belongs
        // together. An item for which destpathof gives no destination gets an empty one.
        for (const auto& item : items)
            w->addItem(item, stored::destpathof(item, destdrive, "").value_or(""));
        w->setProjectLabel(writeProject(items, destdrive));
        return w;
    }
    // Answers one string per text block, thus per report line: a line wrapped over several rows
    // still counts once. A Qt document holds at least one block, so an empty report gives one
    // empty string and not an empty vector.
    static std::vector<std::string> memoLines(TRunF& w) {
        std::vector<std::string> out;
        for (QTextBlock b = w.RunM->document()->firstBlock(); b.isValid(); b = b.next())
            out.push_back(b.text().toStdString());
        return out;
    }
    // Compares whole lines, so a report line that merely contains the text does not count.
    static bool memoHas(TRunF& w, const std::string& line) {
        const auto lines = memoLines(w);
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
};

// Finds a control at any depth by its object name and type. The result is null when the name is
// unknown or belongs to another type; asking for plain QWidget, as the first test does, checks the
// name alone.
template <typename T> T* control(QWidget& w, const char* name) {
    return w.findChild<T*>(QString::fromLatin1(name));
}

TEST_F(RunWindow, HasEveryControlUnderItsName) {
    TRunF w(link);
    for (const char* name : {"srcLB", "destLB", "RunM", "RunB", "PreviewB", "cancelB", "LogCB",
                             "RadioB1", "RadioB2", "RadioB3", "HelpB", "StatusBar1", "vekfnL",
                             "sourceL", "destL", "repL", "progressPB", "progressL"})
        EXPECT_NE(control<QWidget>(w, name), nullptr) << name;
    EXPECT_EQ(w.windowTitle(), "Run");
    EXPECT_EQ(control<QPushButton>(w, "RunB")->text(), "Run");
    EXPECT_EQ(control<QPushButton>(w, "cancelB")->text(), "Cancel");
    EXPECT_TRUE(control<QCheckBox>(w, "LogCB")->isChecked());
    EXPECT_TRUE(control<QRadioButton>(w, "RadioB2")->isChecked());
    EXPECT_TRUE(control<QPlainTextEdit>(w, "RunM")->isReadOnly());
    // The window is not shown in this test, so isVisible would be false for every control.
    // isVisibleTo tells whether the label would appear once its window does.
    EXPECT_FALSE(control<QLabel>(w, "vekfnL")->isVisibleTo(&w));
    // The three headings stand out: larger than the window's text, each in a colour of its own.
    const QColor plain = w.palette().color(QPalette::WindowText);
    // A set drops equal colours, so a size of three proves that no two headings share one.
    std::set<QRgb> colours;
    for (const char* name : {"sourceL", "destL", "repL"}) {
        auto* heading = control<QLabel>(w, name);
        const QColor colour = heading->palette().color(QPalette::WindowText);
        EXPECT_NE(colour, plain) << name;
        colours.insert(colour.rgb());
        // QFontInfo gives the size of the font really used. QFont::pixelSize would answer -1 for a
        // font that was set in points.
        EXPECT_GT(QFontInfo(heading->font()).pixelSize(), QFontInfo(w.font()).pixelSize()) << name;
    }
    EXPECT_EQ(colours.size(), 3u);
    EXPECT_GE(w.minimumWidth(), 582);
}

// One way for a run to end and the buttons the user is then left with. destdrive comes last with a
// default, so that only the case that needs another destination names one.
struct StateCase {
    const char* name;
    std::vector<std::string> items;
    run::RunOutcome outcome;
    bool runEnabled;
    bool cancelVisible;
    const char* cancelText;
    const char* destdrive = "e:";
};

class RunWindowStates : public RunWindow, public ::testing::WithParamInterface<StateCase> {};

TEST_P(RunWindowStates, AfterRun) {
    const auto& c = GetParam();
    auto w = window(c.items, c.destdrive);
    // A child of a hidden window is never visible, so without show() the check of cancelB would
    // fail whatever the run did.
    w->show();
    w->RunBClick();
    EXPECT_EQ(w->outcome(), c.outcome);
    EXPECT_EQ(w->RunB->isEnabled(), c.runEnabled);
    EXPECT_EQ(w->cancelB->isVisible(), c.cancelVisible);
    EXPECT_EQ(w->cancelB->text().toStdString(), c.cancelText);
    EXPECT_FALSE(runwide.running);
}

// Of these four ends only a missing source leaves Run enabled, and only a completed run turns
// Cancel into Close. S:\f.txt exists but is a file, which ends the run early. The last case takes
// the source itself as destdrive, so the mirror would lie inside the folder it copies.
INSTANTIATE_TEST_SUITE_P(
    States, RunWindowStates,
    ::testing::Values(
        StateCase{"completed", {"S:\\data"}, run::RunOutcome::Completed, false, true, "Close"},
        StateCase{"sourceMissingStaysLoaded",
                  {"S:\\nope"},
                  run::RunOutcome::SourceMissing,
                  true,
                  true,
                  "Cancel"},
        StateCase{"endedEarly", {"S:\\f.txt"}, run::RunOutcome::EndedEarly, false, true, "Cancel"},
        StateCase{"refusedNested",
                  {"S:\\data"},
                  run::RunOutcome::Refused,
                  false,
                  true,
                  "Cancel",
                  "S:\\data"}),
    [](const auto& tc) { return std::string(tc.param.name); });

TEST_F(RunWindow, CompletedRunReportsAndSelectsTheItem) {
    auto w = window({"S:\\data"});
    w->RunBClick();
    EXPECT_TRUE(memoHas(*w, "dir a created in " + Dest));
    EXPECT_EQ(w->srcLB->currentRow(), 0);
    EXPECT_EQ(w->destLB->currentRow(), 0);
    EXPECT_EQ(w->StatusBar1->currentMessage(), "Project run end");
    EXPECT_TRUE(platform::folderExists(Dest + "\\a\\b"));
}

// What one volume button lets through: normal stands for the line of a folder created, detail for
// the line of a folder entered.
struct VolumeCase {
    const char* button;
    bool normal;
    bool detail;
};

class RunWindowVolumes : public RunWindow, public ::testing::WithParamInterface<VolumeCase> {};

TEST_P(RunWindowVolumes, FilterTheReportWindow) {
    auto w = window({"S:\\data"});
    control<QRadioButton>(*w, GetParam().button)->setChecked(true);
    w->RunBClick();
    EXPECT_EQ(memoHas(*w, "dir a created in " + Dest), GetParam().normal);
    EXPECT_EQ(memoHas(*w, "getting into dir a from " + Dest), GetParam().detail);
    // The log follows the volume too. With RadioB1 a completed run leaves no log file at all,
    // although Log File is ticked by default.
    EXPECT_EQ(platform::fileExists("L:\\Veklogtmp.txt"), GetParam().normal);
}

INSTANTIATE_TEST_SUITE_P(Volumes, RunWindowVolumes,
                         ::testing::Values(VolumeCase{"RadioB1", false, false},
                                           VolumeCase{"RadioB2", true, false},
                                           VolumeCase{"RadioB3", true, true}));

TEST_F(RunWindow, ReportWindowKeepsTheLast100Rows) {
    TRunF w(link);
    // Unticked so that report() fills only the window and does not go to the log file as well.
    w.LogCB->setChecked(false);
    for (int i = 1; i <= 150; ++i)
        w.report("line " + std::to_string(i), run::ReportLevel::Always);
    EXPECT_EQ(w.reportRows(), 100);
    const auto lines = memoLines(w);
    ASSERT_EQ(lines.size(), 100u);
    EXPECT_EQ(lines.front(), "line 51");
    EXPECT_EQ(lines.back(), "line 150");
}

TEST_F(RunWindow, WrappedLineCountsWithEachOfItsRows) {
    TRunF w(link);
    // A fixed width and a shown window give the text a real layout, without which there would be
    // no wrapped rows to count.
    w.resize(700, 500);
    w.show();
    w.LogCB->setChecked(false);
    for (int i = 1; i <= 99; ++i)
        w.report("line " + std::to_string(i), run::ReportLevel::Always);
    std::string longLine;
    // Sixty words make 410 characters, far too many for one row of a window 700 pixels wide.
    for (int i = 0; i < 60; ++i)
        longLine += "word" + std::to_string(i) + " ";
    w.report(longLine, run::ReportLevel::Always);
    const int rows = w.reportRows();
    // The limit holds for rows, not lines. If the long line takes 5 rows, 99 + 5 is 4 too many, so
    // the 4 oldest lines go and 95 short lines and the long one remain: 96 lines in 100 rows.
    EXPECT_EQ(rows, 100);
    const auto lines = memoLines(w);
    EXPECT_LT(lines.size(), 100u); // the long line took several rows, so older lines went
    EXPECT_EQ(lines.back(), longLine);
}

// A log the user gives up unticks Log File at once, and the run asks no more.
TEST_F(RunWindow, LogGivenUpUnticksLogFileAtOnce) {
    // A folder that does not exist, so creating the log fails as the run starts and the question
    // comes before any folder is made.
    TSettings.loglocation = "L:\\missing";
    auto w = window({"S:\\data"});
    boxes.answerYes();
    // Stays empty until the first folder is created. The check below can thus tell "unticked by
    // then" from "no folder was ever created".
    std::optional<bool> tickedWhileCopying;
    TRunF* win = w.get();
    // The hook only watches: it answers Success each time, so no operation is made to fail. This
    // is how most tests here get a foot inside a run.
    platform::setFaultHook([&](platform::FsOp op, const std::string&) {
        if (op == platform::FsOp::CreateFolder && !tickedWhileCopying)
            tickedWhileCopying = win->LogCB->isChecked();
        return platform::WinError::Success;
    });
    w->RunBClick();
    // The hook refers to local variables of the test, so it has to be taken off before they go out
    // of scope.
    platform::setFaultHook({});
    EXPECT_EQ(w->outcome(), run::RunOutcome::Completed);
    // Comparing the whole list also proves that the question came once and not again for each
    // later line.
    EXPECT_EQ(boxes.texts(),
              std::vector<std::string>{
                  "Unable to create log-file L:\\missing\\Veklogtmp.txt!!! Continue without log?"});
    EXPECT_EQ(tickedWhileCopying, std::optional<bool>(false));
    EXPECT_FALSE(w->LogCB->isChecked());
}

TEST_F(RunWindow, NothingLoggedOnlyLogUntickedStatus) {
    TRunF w(link);
    w.LogCB->setChecked(false);
    // Qt emits no clicked signal for setChecked, so the handler is called by hand here.
    w.LogCBClick();
    EXPECT_TRUE(w.StatusBar1->currentMessage().isEmpty());
    w.LogCB->setChecked(true);
    w.LogCBClick();
    EXPECT_EQ(w.StatusBar1->currentMessage(), "Logfile: L:\\Veklogtmp.txt");
}

// sendEvent delivers at once and straight to the given widget, whatever has the focus, and does
// not take ownership, so the event may live on the stack. No release is sent: the key counts as
// held down until releaseEscape, which is what a run in progress looks at.
void pressEscape(QWidget& w) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&w, &press);
}

void releaseEscape(QWidget& w) {
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&w, &release);
}

class EscapeDuringRun : public RunWindow, public ::testing::WithParamInterface<bool> {};

TEST_P(EscapeDuringRun, AsksAndStopsOnYes) {
    auto w = window({"S:\\data"});
    w->show();
    const bool yes = GetParam();
    // With no answer scripted the question counts as No, and the run goes on to its end.
    if (yes)
        boxes.answerYes();
    bool pressed = false;
    TRunF* win = w.get();
    platform::setFaultHook([&](platform::FsOp op, const std::string&) {
        // The first folder created is a moment when the run is surely under way. The flag keeps it
        // to one key press, so one question is asked however many folders follow.
        if (op == platform::FsOp::CreateFolder && !pressed) {
            pressed = true;
            pressEscape(*win); // while running the window keeps open; the walk sees the key
        }
        return platform::WinError::Success;
    });
    w->RunBClick();
    platform::setFaultHook({});
    releaseEscape(*w);
    ASSERT_TRUE(boxes.wasShown("You really want to stop the execution of the project"));
    EXPECT_EQ(boxes.shown().front().kind, platform::MsgKind::Warning);
    // An Escape that was answered as a stop question must not close the window as well, whichever
    // the answer was.
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->outcome(), yes ? run::RunOutcome::Stopped : run::RunOutcome::Completed);
    EXPECT_EQ(memoHas(*w, "Emergency stop executed by user... project not completely finished!!"),
              yes);
    EXPECT_TRUE(w->cancelB->isVisible());
    EXPECT_FALSE(runwide.running);
}

INSTANTIATE_TEST_SUITE_P(Answers, EscapeDuringRun, ::testing::Bool());

// The emergency stop shows Cancel at once: the run's end lines, and any box they bring, come
// with Cancel shown; the stop's own line still with the run's buttons.
TEST_F(RunWindow, EmergencyStopShowsCancelBeforeTheEndLines) {
    auto w = window({"S:\\data"});
    w->show();
    boxes.answerYes();
    TRunF* win = w.get();
    bool pressed = false;
    std::vector<bool> cancelShown; // at each log line after the question
    const std::string logHost = drives.host("L:\\Veklogtmp.txt");
    // One hook does two things: it presses Escape at the first folder created, and once a box has
    // been shown it notes for each write to the log whether Cancel is visible. Lines logged before
    // the question are left out by the count of boxes.
    platform::setFaultHook([&](platform::FsOp op, const std::string& path) {
        if (op == platform::FsOp::CreateFolder && !pressed) {
            pressed = true;
            pressEscape(*win);
        }
        if (op == platform::FsOp::Write && path == logHost && boxes.count() > 0)
            cancelShown.push_back(win->cancelB->isVisible());
        return platform::WinError::Success;
    });
    w->RunBClick();
    platform::setFaultHook({});
    releaseEscape(*w);
    ASSERT_EQ(w->outcome(), run::RunOutcome::Stopped);
    // The stop's line, then End time, Elapsed time and the empty line.
    EXPECT_EQ(cancelShown, (std::vector<bool>{false, true, true, true}));
}

TEST_F(RunWindow, EscapeOutsideARunClosesTheWindow) {
    auto w = window({"S:\\data"});
    w->show();
    pressEscape(*w->srcLB); // the window sees the key before its controls
    releaseEscape(*w->srcLB);
    EXPECT_FALSE(w->isVisible());
    // Closing by Escape ends the dialog as Accepted. The tests of a forbidden drive and of a close
    // box answered Yes expect Rejected instead.
    EXPECT_EQ(w->result(), QDialog::Accepted);
    EXPECT_EQ(shown, 1); // closing a project run's window shows the main window
}

// Escape closes a finished run's window on the press; its release never reaches the
// application when that window is gone by then. The next run is no emergency stop for it.
TEST_F(RunWindow, AnEscapeFromBeforeTheRunIsNoStop) {
    // Made and shown before the key press, so it is already there when the other window gets an
    // Escape that is not followed by a release.
    auto next = window({"S:\\data"});
    next->show();
    auto done = window({"S:\\data"});
    done->show();
    pressEscape(*done); // no release follows
    // Shows that the press really arrived and closed the finished window; otherwise the quiet run
    // below would prove nothing.
    ASSERT_FALSE(done->isVisible());
    next->RunBClick();
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_EQ(next->outcome(), run::RunOutcome::Completed);
}

// A run that ended early no longer counts as running, so Escape closes the window without a
// question.
TEST_F(RunWindow, EscapeAfterAnEarlyEndClosesTheWindow) {
    auto w = window({"S:\\f.txt"});
    w->show();
    w->RunBClick();
    ASSERT_EQ(w->outcome(), run::RunOutcome::EndedEarly);
    pressEscape(*w);
    releaseEscape(*w);
    EXPECT_FALSE(w->isVisible());
}

TEST_F(RunWindow, EscapeHeldOutsideARunClosesTheWindowAtTheNextPoll) {
    auto w = window({"S:\\data"});
    w->show();
    // An open popup keeps its own Escape: the window sees only that the key is down.
    pressEscape(*w->PopupMenuLog);
    EXPECT_TRUE(w->isVisible());
    // This is the poll that a run makes again and again, called by hand since nothing runs here.
    // Outside a run a held Escape makes it close the window instead of asking.
    w->processnoodstop();
    releaseEscape(*w->PopupMenuLog);
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(w->result(), QDialog::Accepted);
    EXPECT_TRUE(boxes.shown().empty());
}

// The window's close box during a run asks the emergency-stop question, as Escape does.
struct CloseBoxCase {
    const char* name;
    bool preview;
    bool yes;
    run::RunOutcome outcome;
    bool openAfter;
};

class CloseBoxDuringRun : public RunWindow, public ::testing::WithParamInterface<CloseBoxCase> {};

// A close during a run is put off: the window stays, the next poll asks, and Yes both stops the
// run and closes the window afterwards. After No the close is forgotten, and the window stays open
// even when the run is over.
TEST_P(CloseBoxDuringRun, AsksTheStopQuestion) {
    const auto& c = GetParam();
    auto w = window({"S:\\data"});
    w->show();
    if (c.yes)
        boxes.answerYes();
    TRunF* win = w.get();
    bool asked = false;
    bool visibleAfterClose = false;
    platform::setFaultHook([&](platform::FsOp op, const std::string&) {
        // The check of running matters because a close outside a run would take effect at once and
        // ask nothing.
        if (op == platform::FsOp::List && runwide.running && !asked) {
            asked = true;
            win->close();
            visibleAfterClose = win->isVisible(); // the question comes at the next poll
        }
        return platform::WinError::Success;
    });
    const run::RunOutcome outcome =
        c.preview ? w->preview(w->vekfnL->text().toStdString()) : (w->RunBClick(), w->outcome());
    platform::setFaultHook({});
    EXPECT_TRUE(visibleAfterClose);
    EXPECT_EQ(boxes.texts(),
              std::vector<std::string>{"You really want to stop the execution of the project"});
    EXPECT_EQ(boxes.shown().front().kind, platform::MsgKind::Warning);
    EXPECT_EQ(outcome, c.outcome);
    EXPECT_EQ(w->isVisible(), c.openAfter);
    EXPECT_FALSE(runwide.running);
    if (c.yes) {
        EXPECT_EQ(w->result(), QDialog::Rejected);
        EXPECT_TRUE(
            memoHas(*w, "Emergency stop executed by user... project not completely finished!!"));
    }
    // A run that went on made every folder.
    EXPECT_EQ(platform::folderExists(Dest + "\\a\\b"), !c.yes && !c.preview);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, CloseBoxDuringRun,
    ::testing::Values(
        CloseBoxCase{"runYesStopsAndCloses", false, true, run::RunOutcome::Stopped, false},
        CloseBoxCase{"runNoGoesOnAndStaysOpen", false, false, run::RunOutcome::Completed, true},
        CloseBoxCase{"previewYesStopsAndCloses", true, true, run::RunOutcome::Stopped, false},
        CloseBoxCase{"previewNoGoesOn", true, false, run::RunOutcome::Completed, true}),
    [](const auto& tp) { return std::string(tp.param.name); });

// After an emergency stop the run only winds down: a close then is not asked again, and it
// takes effect when the run has returned.
TEST_F(RunWindow, CloseBoxAfterAnEmergencyStopClosesOnceTheRunEnds) {
    auto w = window({"S:\\data"});
    w->show();
    boxes.answerYes();
    TRunF* win = w.get();
    bool pressed = false;
    // Hides the fixture's counter of the same name. It keeps the hook to a single close, since
    // several end lines are written after the question.
    bool closed = false;
    const std::string logHost = drives.host("L:\\Veklogtmp.txt");
    platform::setFaultHook([&](platform::FsOp op, const std::string& path) {
        if (op == platform::FsOp::CreateFolder && !pressed) {
            pressed = true;
            pressEscape(*win);
        }
        // The end lines of the stopped run are written: the run is winding down.
        if (op == platform::FsOp::Write && path == logHost && boxes.count() > 0 && !closed) {
            closed = true;
            win->close();
        }
        return platform::WinError::Success;
    });
    w->RunBClick();
    platform::setFaultHook({});
    releaseEscape(*w);
    EXPECT_EQ(w->outcome(), run::RunOutcome::Stopped);
    // The one box is the question brought by Escape; the later close adds none.
    EXPECT_EQ(boxes.count(), 1u);
    EXPECT_FALSE(w->isVisible());
}

TEST_F(RunWindow, ForbiddenDriveClosesTheWindow) {
    // The destination is on e:, so allowing only f refuses the run.
    TSettings.alloweddrive = "f";
    auto w = window({"S:\\data"});
    w->show();
    w->RunBClick();
    EXPECT_EQ(w->outcome(), run::RunOutcome::Forbidden);
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(w->result(), QDialog::Rejected);
}

// --- the preview ---

// A destination with a superfluous folder that holds a file, and one of the source's folders
// already there: the preview has something to create and something to remove.
class Preview : public RunWindow {
  protected:
    void SetUp() override {
        // Must come first, because it adds the drives on which the tree below is made.
        RunWindow::SetUp();
        // The text after = is the file's content, so "kept" gives the 4 bytes the preview reports.
        // The mirror holds three folders, c, old and old\deep, and the last two are not in the
        // source: these are the two of three the guard asks about.
        drives.makeTree("E:\\", {"VEKcopy_drive_S\\data\\c\\", "VEKcopy_drive_S\\data\\old\\",
                                 "VEKcopy_drive_S\\data\\old\\deep\\",
                                 "VEKcopy_drive_S\\data\\old\\note.txt=kept"});
    }
    // Lists drives E: and L: together, so that a log file counts as a change just as a folder in
    // the mirror does. The prefix keeps entries of L: apart from those of E:. It compares paths,
    // not what the files contain.
    std::vector<std::string> disk() const {
        auto listing = drives.listTree("E:\\");
        for (const auto& entry : drives.listTree("L:\\"))
            listing.push_back("L:" + entry);
        return listing;
    }
};

TEST_F(Preview, ChangesNothingWritesNoLogThenRunDoesIt) {
    auto w = window({"S:\\data"});
    w->show();
    // Taken after window(), which writes the project file to L:; taken earlier, that file would
    // look like a change made by the preview.
    const auto before = disk();
    EXPECT_EQ(w->preview(w->vekfnL->text().toStdString()), run::RunOutcome::Completed);
    EXPECT_EQ(disk(), before);
    EXPECT_FALSE(platform::fileExists("L:\\Veklogtmp.txt"));
    // The default cleaning moves a folder that holds a file to the trash.
    EXPECT_TRUE(memoHas(
        *w, Dest + "\\old would be moved to the trash, with 1 folder and 1 file of 4 bytes in it"));
    EXPECT_EQ(boxes.count(), 0U); // a preview asks nothing, the guard included
    // Loaded again, and told apart from a run's report.
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->RunB->isEnabled());
    EXPECT_TRUE(w->PreviewB->isEnabled());
    EXPECT_TRUE(w->cancelB->isVisible());
    EXPECT_EQ(w->cancelB->text(), "Cancel");
    EXPECT_FALSE(runwide.running);
    // A preview does not count as the window's run, which is why Run is still on offer.
    EXPECT_FALSE(w->hasRun());
    EXPECT_TRUE(w->StatusBar1->currentMessage().startsWith("Preview shown"));
    EXPECT_EQ(w->repL->text(), "Report (preview)");

    // The run would take two of the mirror's three folders: the guard asks, and Yes goes on.
    boxes.answerYes();
    w->RunBClick();
    EXPECT_EQ(w->outcome(), run::RunOutcome::Completed);
    // a and a\b are new, c was there already and stays, and old is gone with all it held.
    EXPECT_EQ(drives.listTree("E:\\VEKcopy_drive_S\\data"),
              (std::vector<std::string>{"a\\", "a\\b\\", "c\\"}));
    EXPECT_TRUE(memoHas(*w, Dest + "\\old moved to the trash"));
    EXPECT_TRUE(platform::fileExists("L:\\Veklogtmp.txt"));
    EXPECT_EQ(w->repL->text(), "Report");
    EXPECT_FALSE(w->RunB->isEnabled());
    EXPECT_FALSE(w->PreviewB->isEnabled());
    EXPECT_EQ(w->cancelB->text(), "Close");
}

// Log File ticked during a preview does not make it write the log.
TEST_F(Preview, LogFileTickedMeanwhileWritesNoLog) {
    auto w = window({"S:\\data"});
    w->LogCB->setChecked(false);
    TRunF* win = w.get();
    platform::setFaultHook([&](platform::FsOp op, const std::string&) {
        if (op == platform::FsOp::List)
            win->LogCB->setChecked(true);
        return platform::WinError::Success;
    });
    w->preview(w->vekfnL->text().toStdString());
    platform::setFaultHook({});
    EXPECT_FALSE(platform::fileExists("L:\\Veklogtmp.txt"));
    // Shows that the hook did run and that the preview left the user's tick alone. Without it the
    // test would also pass if the box had never been ticked.
    EXPECT_TRUE(w->LogCB->isChecked());
}

// A completed paste preview never closes the main window, Auto close or not.
TEST_F(Preview, OfAPasteKeepsEverythingOpen) {
    runwide.pastemode = true;
    TSettings.autoclose = true;
    TRunF w(link);
    w.setInputInterval(std::chrono::milliseconds(0));
    // Built by hand and not with window(), since a paste names its destination outright. The
    // source's folders go directly into it, so data\a\b arrives as E:\pasted\a\b.
    w.addItem("S:\\data", "E:\\pasted");
    w.setProjectLabel("pasting from explorer");
    w.show();
    EXPECT_EQ(w.preview("pasting from explorer"), run::RunOutcome::Completed);
    EXPECT_FALSE(platform::folderExists("E:\\pasted"));
    EXPECT_EQ(closed, 0);
    EXPECT_TRUE(w.isVisible());
    w.RunBClick();
    EXPECT_TRUE(platform::folderExists("E:\\pasted\\a\\b"));
    // Only the real run closes the main window; the count was still 0 after the preview with the
    // same settings.
    EXPECT_EQ(closed, 1);
}

class EscapeDuringPreview : public Preview, public ::testing::WithParamInterface<bool> {};

TEST_P(EscapeDuringPreview, AsksAndStopsOnYes) {
    auto w = window({"S:\\data"});
    w->show();
    const bool yes = GetParam();
    if (yes)
        boxes.answerYes();
    const auto before = disk();
    bool pressed = false;
    TRunF* win = w.get();
    platform::setFaultHook([&](platform::FsOp op, const std::string&) {
        // A preview creates no folders, so the key is pressed at the first listing here and not at
        // a CreateFolder as in the test of a real run.
        if (op == platform::FsOp::List && !pressed) {
            pressed = true;
            pressEscape(*win); // a preview is a run to Escape: the walk sees the key
        }
        return platform::WinError::Success;
    });
    const auto outcome = w->preview(w->vekfnL->text().toStdString());
    platform::setFaultHook({});
    releaseEscape(*w);
    ASSERT_TRUE(boxes.wasShown("You really want to stop the execution of the project"));
    EXPECT_EQ(boxes.shown().front().kind, platform::MsgKind::Warning);
    EXPECT_EQ(outcome, yes ? run::RunOutcome::Stopped : run::RunOutcome::Completed);
    EXPECT_EQ(memoHas(*w, "Emergency stop executed by user... project not completely finished!!"),
              yes);
    EXPECT_EQ(disk(), before);
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(runwide.running);
    // Even a stopped preview leaves the project loaded and ready to run.
    EXPECT_TRUE(w->RunB->isEnabled());
    boxes.answerYes(); // the guard: two of the mirror's three folders would go
    w->RunBClick();    // the real run still goes
    EXPECT_EQ(w->outcome(), run::RunOutcome::Completed);
    EXPECT_TRUE(platform::folderExists(Dest + "\\a\\b"));
}

INSTANTIATE_TEST_SUITE_P(Answers, EscapeDuringPreview, ::testing::Bool());

TEST_F(RunWindow, KeyboardReachesRunThenPreview) {
    TRunF w(link);
    // The focus chain gives the Tab order without showing the window or sending keys: Run, then
    // Preview, then Cancel.
    EXPECT_EQ(w.RunB->nextInFocusChain(), w.PreviewB);
    EXPECT_EQ(w.PreviewB->nextInFocusChain(), w.cancelB);
    EXPECT_TRUE(w.PreviewB->focusPolicy() & Qt::TabFocus);
    EXPECT_EQ(w.PreviewB->accessibleName(), "Preview");
    EXPECT_EQ(w.progressPB->accessibleName(), "Run progress");
}

// What a screen reader hears of the window's changing texts, through Qt's accessibility
// interface: the status message, the progress text, and the button by the caption it shows.
TEST_F(RunWindow, ScreenReadersHearTheTextsShown) {
    auto w = window({"S:\\data"});
    w->show();
    // Asks Qt for the widget's accessible text as a screen reader would, the name unless another
    // kind is wanted. The widget's own text() would not prove that the change can be heard.
    const auto heard = [](QWidget* widget, QAccessible::Text what = QAccessible::Name) {
        return QAccessible::queryAccessibleInterface(widget)->text(what).toStdString();
    };
    EXPECT_EQ(heard(w->cancelB), "Cancel");
    w->RunBClick();
    ASSERT_EQ(w->outcome(), run::RunOutcome::Completed);
    EXPECT_EQ(heard(w->StatusBar1), "Project run end");
    EXPECT_EQ(heard(w->StatusBar1, QAccessible::Description), "Status");
    // Checked first, since two empty texts would also be equal in the next comparison.
    ASSERT_TRUE(w->progressL->text().startsWith("Folders: "));
    EXPECT_EQ(heard(w->progressL), w->progressL->text().toStdString());
    EXPECT_EQ(heard(w->progressL, QAccessible::Description), "Folders and elapsed time");
    EXPECT_EQ(heard(w->cancelB), "Close");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(w->cancelB)->role(), QAccessible::Button);
}

// --- the progress ---

struct ProgressStep {
    std::int64_t done;
    // -1 means that no count is known.
    std::int64_t expected;
    bool finished;
    int maximum; // 0: busy (no count known)
    int value;
};

// The bar is busy without a count, moves with the reports, is busy again in a tree grown past
// its count, and shows a finished walk as its own count.
TEST_F(RunWindow, ProgressBarFollowsTheReports) {
    TRunF w(link);
    // No pause between two updates, so each step below is really shown and not held back.
    w.setProgressInterval(std::chrono::milliseconds(0));
    // 130 of 100 has outgrown its count and turns busy, while a finished 150 without a count fills
    // a bar of 150. A finished walk of nothing shows 1 of 1, because Qt draws a bar from 0 to 0 as
    // busy. A finished 20 of 100 stays at 20, so a walk cut short does not look complete.
    const ProgressStep steps[] = {{0, -1, false, 0, -1},     {40, -1, false, 0, -1},
                                  {40, 100, false, 100, 40}, {100, 100, false, 100, 100},
                                  {130, 100, false, 0, -1},  {150, -1, true, 150, 150},
                                  {0, 0, true, 1, 1},        {20, 100, true, 100, 20}};
    for (const auto& step : steps) {
        run::RunProgress p;
        p.done = step.done;
        p.expected = step.expected;
        p.finished = step.finished;
        p.added = 3;
        // 61000 ms are 61 seconds, shown as 0:01:01.
        p.elapsedMs = 61000;
        w.progress(p);
        SCOPED_TRACE(std::to_string(step.done) + " of " + std::to_string(step.expected));
        EXPECT_EQ(w.progressPB->minimum(), 0);
        EXPECT_EQ(w.progressPB->maximum(), step.maximum);
        // A busy bar has no meaningful value, so the -1 in those steps is not compared.
        if (step.maximum > 0) {
            EXPECT_EQ(w.progressPB->value(), step.value);
        }
        EXPECT_TRUE(w.progressL->text().contains("0:01:01"));
    }
}

// Told per folder, the window shows at its own pace; the last report at once.
TEST_F(RunWindow, ProgressShowsAtItsOwnPaceAndTheLastAtOnce) {
    TRunF w(link);
    // An hour is longer than the test can take. The first report shows because none came before
    // it, the second falls within the pause and leaves the bar at 5, and the finished one does not
    // wait.
    w.setProgressInterval(std::chrono::hours(1));
    run::RunProgress p;
    p.expected = 10;
    p.done = 5;
    w.progress(p);
    EXPECT_EQ(w.progressPB->value(), 5);
    p.done = 7;
    w.progress(p);
    EXPECT_EQ(w.progressPB->value(), 5);
    p.done = 10;
    p.finished = true;
    w.progress(p);
    EXPECT_EQ(w.progressPB->value(), 10);
}

TEST_F(RunWindow, ProgressTextSaysWhatWasDone) {
    run::RunProgress p;
    p.done = 1234;
    p.expected = 5000;
    p.added = 12;
    p.removed = 3;
    // 3723 seconds are 3600 + 120 + 3, thus 1:02:03. In the folder counts the thousands are set
    // apart by a dot.
    p.elapsedMs = 3723000;
    EXPECT_EQ(run::progressText(p),
              "Folders: 1.234 of 5.000   12 added, 3 removed   Elapsed: 1:02:03");
    p.preview = true;
    p.expected = -1;
    EXPECT_EQ(run::progressText(p),
              "Folders: 1.234   12 would be added, 3 would be removed   Elapsed: 1:02:03");
    // Each unknown number drops its part of the text: without an expected count "of 5.000" goes,
    // and without a done count the whole folder part goes.
    p.done = -1;
    EXPECT_EQ(run::progressText(p), "12 would be added, 3 would be removed   Elapsed: 1:02:03");
}

// A run that ends leaves no busy bar behind, whatever the engine told.
TEST_F(RunWindow, RunEndsWithTheBarAtRest) {
    auto w = window({"S:\\data"});
    w->RunBClick();
    ASSERT_EQ(w->outcome(), run::RunOutcome::Completed);
    // A maximum of 0 would be the busy bar, so anything above it means the bar has come to rest.
    EXPECT_GT(w->progressPB->maximum(), 0);
    // The three are a, a\b and c; the mirror's top folder data is not among them.
    EXPECT_TRUE(w->progressL->text().contains("3 added, 0 removed"))
        << w->progressL->text().toStdString();
}

// Without a count, a run that ended early does not pass for one that went through.
TEST_F(RunWindow, EarlyEndWithoutACountLeavesTheBarEmpty) {
    auto w = window({"S:\\f.txt"});
    EXPECT_EQ(w->preview(w->vekfnL->text().toStdString()), run::RunOutcome::EndedEarly);
    // The bar has a range from 0 to 1 and stands at 0: at rest, yet empty. A finished walk without
    // folders would show 1 of 1.
    EXPECT_EQ(w->progressPB->maximum(), 1);
    EXPECT_EQ(w->progressPB->value(), 0);
}

// --- the loaders ---

struct LoaderCase {
    const char* name;
    const char* file; // empty: no file
    const char* box;  // empty: the window is shown
};

class Loader : public RunWindow, public ::testing::WithParamInterface<LoaderCase> {};

TEST_P(Loader, RefusesOrShowsTheWindow) {
    const auto& c = GetParam();
    if (*c.file)
        drives.writeFile("L:\\my.proj.vek", c.file);
    std::string caption;
    std::vector<std::string> sources;
    std::vector<std::string> destinations;
    std::string label;
    // Called when the window is filled but not yet shown. The texts are copied here because the
    // window may be gone once openrunform returns.
    link.beforeShow = [&](TRunF& w) {
        caption = w.windowTitle().toStdString();
        for (int i = 0; i < w.srcLB->count(); ++i) {
            sources.push_back(w.srcLB->item(i)->text().toStdString());
            destinations.push_back(w.destLB->item(i)->text().toStdString());
        }
        label = w.vekfnL->text().toStdString();
        // openrunform does not return while its window is open. The timer fires as soon as the
        // window handles events and presses Cancel; bound to w, it is dropped should the window go
        // first.
        QTimer::singleShot(0, &w, [&w] { w.cancelBClick(); });
    };
    run::openrunform(link, "L:\\my.proj.vek");
    if (*c.box) {
        EXPECT_EQ(boxes.texts(), std::vector<std::string>{c.box});
        // Still empty, so beforeShow was not called: a refused project does not get as far as a
        // window.
        EXPECT_TRUE(caption.empty());
        return;
    }
    EXPECT_TRUE(boxes.shown().empty()) << ::testing::PrintToString(boxes.texts());
    // Only the last extension is cut off, so my.proj.vek keeps its inner dot.
    EXPECT_EQ(caption, "Running: my.proj");
    EXPECT_EQ(sources, (std::vector<std::string>{"S:\\data", "s:\\data\\a\\"}));
    // The project gives destdrive as e without a colon, and it is completed. The drive letter
    // keeps the case it has in the item, giving drive_s beside drive_S, and the closing backslash
    // of the second item is dropped from its destination only.
    EXPECT_EQ(destinations, (std::vector<std::string>{"e:\\VEKcopy_drive_S\\data",
                                                      "e:\\VEKcopy_drive_s\\data\\a"}));
    EXPECT_EQ(label, "L:\\my.proj.vek");
}

// In itemWithoutDrive the first item is in order and the second is a network path without a drive
// letter: one bad item refuses the whole project.
INSTANTIATE_TEST_SUITE_P(
    Files, Loader,
    ::testing::Values(
        LoaderCase{"missing", "", "L:\\my.proj.vek does not exist!! Unable to run project."},
        LoaderCase{"noProject", "vekproject=OK\r\n",
                   "L:\\my.proj.vek Invalid VEK-project file!! Unable to run project."},
        LoaderCase{"itemWithoutDrive",
                   "vekproject=ok\r\ndestdrive=e:\r\nitem1=S:\\data\r\nitem2=\\\\srv\\x\r\n",
                   "Fatal error: Incorrect source path!"},
        LoaderCase{"shown",
                   "vekproject=ok\r\ndestdrive=e\r\nitem1=S:\\data\r\nitem2=s:\\data\\a\\\r\n",
                   ""}),
    [](const auto& tc) { return std::string(tc.param.name); });

struct PasteCase {
    const char* name;
    const char* source;
    bool autoclose;
    bool completed;
    int mainClosed;
};

class PasteRun : public RunWindow, public ::testing::WithParamInterface<PasteCase> {};

// Auto close: only a completed paste run closes the main window.
TEST_P(PasteRun, ClosesTheMainWindowOnlyWhenCompletedWithAutoClose) {
    const auto& c = GetParam();
    runwide.pastemode = true;
    TSettings.autoclose = c.autoclose;
    link.beforeShow = [](TRunF& w) {
        // The run is started from the event loop of the shown window and is over when RunBClick
        // returns. Cancel then ends the dialog, so that openpasterun can return.
        QTimer::singleShot(0, &w, [&w] {
            w.RunBClick();
            w.cancelBClick();
        });
    };
    // The answer tells whether the paste was completed, not merely whether the window was shown: a
    // source that is a file gives false.
    EXPECT_EQ(run::openpasterun(link, c.source, "E:\\pasted"), c.completed);
    EXPECT_EQ(platform::folderExists("E:\\pasted\\a\\b"), c.completed);
    EXPECT_EQ(closed, c.mainClosed);
    EXPECT_EQ(shown, 0); // a paste run's window does not show the main window
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PasteRun,
    ::testing::Values(PasteCase{"completedAutoClose", "S:\\data", true, true, 1},
                      PasteCase{"completedNoAutoClose", "S:\\data", false, true, 0},
                      PasteCase{"endedEarlyAutoClose", "S:\\f.txt", true, false, 0}),
    [](const auto& tc) { return std::string(tc.param.name); });

} // namespace
