// The main window's first state: maximised when shown, a size that shows the whole menu when
// not, and the program's icon.
#include "app/main_window.h"
#include "app/program_icon.h"
#include "app_fixture.h"

#include "stored/settings.h"

#include <QAccessible>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>

namespace apptest {
namespace {

// The application icon is shared by the whole process. It is cleared after each test, so one that
// installs the icon cannot influence the next.
class MainWindowState : public AppFixture {
  protected:
    void TearDown() override {
        QApplication::setWindowIcon(QIcon());
        AppFixture::TearDown();
    }
};

TEST_F(MainWindowState, OpensMaximisedAndUnmaximisedShowsTheWholeMenu) {
    TMainF window(deps());
    // An empty command line takes the normal start, where dispatch returns true to say that the
    // main window is to open. The sizes below are read before it is shown, so they are the ones it
    // has when not maximised.
    ASSERT_TRUE(window.dispatch(app::CommandLine{}));
    const int menuWidth = window.menuBar()->sizeHint().width();
    EXPECT_GE(window.width(), menuWidth);
    EXPECT_GE(window.width(), 640);
    EXPECT_GE(window.height(), 400);

    window.showMain();
    EXPECT_TRUE(window.isMaximized());

    window.showNormal();
    EXPECT_FALSE(window.isMaximized());
    EXPECT_GE(window.width(), menuWidth);
    QMenuBar* bar = window.menuBar();
    // The count is asserted first, since a loop over an empty menu bar would pass without checking
    // anything. A menu that found no room would lie outside the bar's rectangle.
    ASSERT_EQ(bar->actions().size(), 5);
    for (QAction* menu : bar->actions())
        EXPECT_TRUE(bar->rect().contains(bar->actionGeometry(menu))) << menu->text().toStdString();
}

TEST_F(MainWindowState, WindowsCarryTheProgramsIcon) {
    const QIcon icon = app::programIcon();
    ASSERT_FALSE(icon.isNull());
    const QImage drawn = icon.pixmap(32, 32).toImage();
    ASSERT_FALSE(drawn.isNull());
    // A pixmap can be non-null and still fully transparent. An opaque or partly opaque pixel in
    // the middle, at 16, 16 for a 32 by 32 image, shows that something was drawn there.
    EXPECT_NE(drawn.pixelColor(drawn.width() / 2, drawn.height() / 2).alpha(), 0);

    app::installProgramIcon();
    TMainF window(deps());
    EXPECT_FALSE(window.windowIcon().isNull());
    // Equal cache keys mean the window shows the very icon installed for the application. QWidget
    // falls back to that one when it has none of its own.
    EXPECT_EQ(window.windowIcon().cacheKey(), QApplication::windowIcon().cacheKey());
}

// Options > Move removed folders to the trash: checked as the setting is at start, flipped by
// the item in memory only (the settings file gets it at close).
TEST_F(MainWindowState, TrashOptionFollowsTheSettingAndFlipsIt) {
    for (const bool stored : {true, false}) {
        SCOPED_TRACE(stored);
        drives.writeFile("P:\\Vekador.ini",
                         std::string("[Cleaning]\r\nMove removed folders to the trash=") +
                             (stored ? "1" : "0") + "\r\n");
        // The option is set in memory as well as in the file: the window takes its check mark from
        // this value, while the file is only there to prove that it stays unchanged.
        TSettings.movetotrash = stored;
        TMainF window(deps());
        auto* item = window.findChild<QAction*>("trashMI");
        ASSERT_NE(item, nullptr);
        EXPECT_TRUE(item->isCheckable());
        EXPECT_EQ(item->isChecked(), stored);
        item->trigger();
        EXPECT_EQ(TSettings.movetotrash, !stored);
        EXPECT_EQ(item->isChecked(), !stored);
        EXPECT_EQ(window.statusText(), !stored ? "Removed folders with files go to the trash"
                                               : "Removed folders are removed for good");
        // Looks for the flipped value. With 1 stored, the item now stands for 0, and "=0" must not
        // appear in the file yet.
        EXPECT_EQ(readP("Vekador.ini").find("=" + std::string(stored ? "0" : "1")),
                  std::string::npos); // nothing written before the close
    }
}

TEST_F(MainWindowState, TrashOptionIsOnByDefaultAndNamedForScreenReaders) {
    // TSettings is global and may hold what an earlier test left, so it is put back to the
    // defaults that this test is about.
    TSettings = stored::Settings{};
    TMainF window(deps());
    auto* item = window.findChild<QAction*>("trashMI");
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->isChecked());
    auto* options = window.findChild<QMenu*>("Options1");
    ASSERT_NE(options, nullptr);
    QAccessibleInterface* menu = QAccessible::queryAccessibleInterface(options);
    ASSERT_NE(menu, nullptr);
    // The names are collected first so that a failure can print what a screen reader would have
    // been given.
    std::vector<std::string> names;
    for (int i = 0; i < menu->childCount(); ++i)
        names.push_back(menu->child(i)->text(QAccessible::Name).toStdString());
    EXPECT_NE(std::find(names.begin(), names.end(), "Move removed folders to the trash"),
              names.end())
        << ::testing::PrintToString(names);
}

} // namespace
} // namespace apptest
