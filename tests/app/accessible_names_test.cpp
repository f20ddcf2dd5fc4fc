// Every control a screen reader can reach in the run window and the option dialogs says what
// it is.
#include "app/allowed_drive_dialog.h"
#include "app/drives_dialog.h"
#include "app/location_chooser.h"
#include "run/run_loader.h"
#include "run/run_window.h"
#include "stored/settings.h"
#include "test_support/scripted_dialogs.h"
#include "test_support/temp_drives.h"

#include <QAccessible>
#include <QComboBox>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QWidget>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The named controls of a window that take the focus or show a value and have no accessible
// name.
std::vector<std::string> unnamed(QWidget& window) {
    std::vector<std::string> out;
    // findChildren goes down through all levels, so controls inside group boxes and panels are
    // looked at as well.
    for (QWidget* control : window.findChildren<QWidget*>()) {
        const std::string name = control->objectName().toStdString();
        // Widgets without an object name and the inner parts Qt names with "qt_" are passed over.
        // isVisibleTo answers whether a control would show once the window does; isVisible would
        // be false throughout, because the windows are not shown in this test.
        if (name.empty() || name.rfind("qt_", 0) == 0 || !control->isVisibleTo(&window))
            continue;
        // A control that never takes the focus, such as a plain label, may go without a name.
        if (control->focusPolicy() != Qt::NoFocus && control->accessibleName().isEmpty())
            out.push_back(name);
    }
    return out;
}

TEST(AccessibleNames, RunWindowAndOptionDialogs) {
    // The drive is mapped before the windows are built, as the loop at the end expects a text in
    // each box.
    testsupport::TempDrives drives;
    drives.addDrive('D');
    testsupport::ScriptedDialogs dialogs;
    run::MainWindowLink link;
    link.dialogs = &dialogs;
    TRunF run(link);
    // Compared with an empty list, so that a failure prints the object names of the controls that
    // lack a name.
    EXPECT_EQ(unnamed(run), std::vector<std::string>{});
    EXPECT_EQ(run.RunM->accessibleName(), "Report");
    EXPECT_EQ(run.srcLB->accessibleName(), "Source");

    TVekLocxxxF chooser(dialogs);
    EXPECT_EQ(unnamed(chooser), std::vector<std::string>{});
    // Controls are looked up by object name, so renaming one in its window has to be followed
    // here.
    EXPECT_EQ(chooser.findChild<QWidget*>("DriveComboBox1")->accessibleName(), "Drive");
    EXPECT_EQ(chooser.findChild<QWidget*>("locxxxE")->accessibleName(), "Resulting location");

    stored::Settings settings;
    TalloweddestdriveF allowed(settings, dialogs);
    EXPECT_EQ(unnamed(allowed), std::vector<std::string>{});
    EXPECT_EQ(allowed.findChild<QWidget*>("alloweddestdriveC")->accessibleName(),
              "Allowed destination drive");

    TdrivesF drivesDialog(app::DrivesDeps{}, dialogs);
    EXPECT_EQ(unnamed(drivesDialog), std::vector<std::string>{});
    EXPECT_EQ(drivesDialog.findChild<QWidget*>("drivesLV")->accessibleName(),
              "Drive letters in use");

    // The boxes keep their names through the accessibility interface; the value shown is
    // their value.
    for (QComboBox* box : {chooser.findChild<QComboBox*>("DriveComboBox1"),
                           allowed.findChild<QComboBox*>("alloweddestdriveC"),
                           drivesDialog.findChild<QComboBox*>("letterC")}) {
        // Ends the test when a box is not found, since the next lines use the pointer.
        ASSERT_NE(box, nullptr);
        // Picks the last entry, so that there is a value to compare. An empty box would get index
        // -1 and fail the check for a text below.
        box->setCurrentIndex(box->count() - 1);
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(box);
        // Name and value are checked apart: choosing an entry must change the value a screen
        // reader reads out and leave the name alone.
        EXPECT_EQ(iface->text(QAccessible::Name), box->accessibleName());
        EXPECT_FALSE(box->currentText().isEmpty()) << box->objectName().toStdString();
        EXPECT_EQ(iface->text(QAccessible::Value), box->currentText());
    }
}

} // namespace
