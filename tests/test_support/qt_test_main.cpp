// The main of the window tests: the offscreen platform, a fixed locale and a configuration
// folder of the tests' own (not the user's stores) before the application object exists. Like
// the program, the application does not quit by itself when its last window closes.
#include <QApplication>
#include <QLocale>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>

#include "test_support/test_data_home.h"

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    setenv("XDG_CONFIG_HOME", VEK_TEST_CONFIG_HOME, 1);
    // The home trash too is the tests' own, where the temporary drives are: a run's cleaning
    // moves what it removes there, never into the user's trash.
    const testsupport::TestDataHome dataHome;
    std::setlocale(LC_ALL, "C.UTF-8");
    QLocale::setDefault(QLocale::c());
    QApplication application(argc, argv);
    application.setQuitOnLastWindowClosed(false);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
