// The main window's first state: maximised when shown, a size that shows the whole menu when
// not, and the program's icon.
#include "app/main_window.h"
#include "app/program_icon.h"
#include "app_fixture.h"

#include <QApplication>
#include <QMenuBar>

namespace apptest {
namespace {

class MainWindowState : public AppFixture {
  protected:
    void TearDown() override {
        QApplication::setWindowIcon(QIcon());
        AppFixture::TearDown();
    }
};

TEST_F(MainWindowState, OpensMaximisedAndUnmaximisedShowsTheWholeMenu) {
    TMainF window(deps());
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
    ASSERT_EQ(bar->actions().size(), 5);
    for (QAction* menu : bar->actions())
        EXPECT_TRUE(bar->rect().contains(bar->actionGeometry(menu))) << menu->text().toStdString();
}

TEST_F(MainWindowState, WindowsCarryTheProgramsIcon) {
    const QIcon icon = app::programIcon();
    ASSERT_FALSE(icon.isNull());
    const QImage drawn = icon.pixmap(32, 32).toImage();
    ASSERT_FALSE(drawn.isNull());
    EXPECT_NE(drawn.pixelColor(drawn.width() / 2, drawn.height() / 2).alpha(), 0);

    app::installProgramIcon();
    TMainF window(deps());
    EXPECT_FALSE(window.windowIcon().isNull());
    EXPECT_EQ(window.windowIcon().cacheKey(), QApplication::windowIcon().cacheKey());
}

} // namespace
} // namespace apptest
