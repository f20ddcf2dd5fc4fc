// A paste start through the main window and the real run window.
#include "app/main_window.h"
#include "app_fixture.h"
#include "run/run_state.h"
#include "run/run_window.h"
#include "stored/settings.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTimer>

namespace apptest {
namespace {

struct PasteRunCase {
    const char* name;
    bool autoclose;
    bool pressRun;
    bool windowStays;   // the main window opens after the paste
    bool closeSequence; // settings written and the remembered source emptied
};

class PasteRunTest : public AppFixture, public ::testing::WithParamInterface<PasteRunCase> {
  protected:
    void TearDown() override {
        // Leaving the program's loops marks the thread as quitting; a short main loop clears it
        // for the tests that follow.
        QTimer::singleShot(0, [] { QCoreApplication::quit(); });
        QCoreApplication::exec();
        AppFixture::TearDown();
    }
};

TEST_P(PasteRunTest, EndsAfterACompletedRunOnlyWithTheCloseSequence) {
    const auto& c = GetParam();
    drives.addDrive('E');
    drives.makeTree("D:\\", {"Data\\a\\b\\", "Data\\f.txt", "Backup\\"});
    drives.writeFile("P:\\copiedfolder.tmp", "D:\\Data\r\n");
    drives.writeFile("P:\\Vekador.ini", std::string("[Explorer]\r\nEnable=1\r\nAutoclose=") +
                                            (c.autoclose ? "1" : "0") + "\r\n");
    app::MainDeps d = deps();
    d.openpasterun = [&c](run::MainWindowLink& link, const std::string& source,
                          const std::string& target) {
        link.beforeShow = [&c](TRunF& w) {
            QTimer::singleShot(0, &w, [&w, &c] {
                if (c.pressRun)
                    w.RunBClick();
                w.cancelBClick();
            });
        };
        return run::openpasterun(link, source, target);
    };
    TMainF window(std::move(d));
    const std::string iniBefore = readP("Vekador.ini");

    EXPECT_EQ(window.dispatch(app::CommandLine{"D:\\Backup", "paste"}), c.windowStays);
    EXPECT_EQ(window.logic().ended(), !c.windowStays);
    EXPECT_EQ(platform::folderExists("D:\\Backup\\Data\\a\\b"), c.pressRun);
    EXPECT_FALSE(platform::fileExists("D:\\Backup\\Data\\f.txt"));
    EXPECT_EQ(readP("Vekador.ini") != iniBefore, c.closeSequence);
    EXPECT_EQ(readP("copiedfolder.tmp").empty(), c.closeSequence);
    EXPECT_FALSE(runwide.pastemode && c.windowStays);
    // Closing the paste run's window shows no main window; the start itself opens the one main
    // window afterwards when Auto close is off (as main() does).
    EXPECT_FALSE(window.isVisible());
    if (c.windowStays)
        window.showMain();
    int mainWindows = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        mainWindows += qobject_cast<TMainF*>(w) != nullptr && w->isVisible() ? 1 : 0;
    EXPECT_EQ(mainWindows, c.windowStays ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PasteRunTest,
    ::testing::Values(PasteRunCase{"autoCloseCompleted", true, true, false, true},
                      PasteRunCase{"autoCloseClosedBeforeRun", true, false, false, false},
                      PasteRunCase{"completedWithoutAutoClose", false, true, true, false}),
    [](const auto& tp) { return std::string(tp.param.name); });

} // namespace
} // namespace apptest
