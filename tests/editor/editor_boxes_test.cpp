// The editor's boxes: what a screen reader hears of them through Qt's accessibility interface
// (each box by its caption, the value it shows as its value and its text), and the drive box
// following the tree and the drives mounted meanwhile.
#include "editor_fixture.h"
#include "platform/drive_map.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QStatusBar>

namespace editortest {
namespace {

struct Heard {
    std::string name;
    std::string value;
    std::string text; // through the text interface
    QAccessible::Role role = QAccessible::NoRole;
};

Heard heard(QWidget* widget) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
    Heard h;
    h.name = iface->text(QAccessible::Name).toStdString();
    h.value = iface->text(QAccessible::Value).toStdString();
    if (QAccessibleTextInterface* text = iface->textInterface())
        h.text = text->text(0, text->characterCount()).toStdString();
    h.role = iface->role();
    return h;
}

struct BoxCase {
    const char* object;
    const char* name;
};

class EditorBoxes : public EditorTest, public ::testing::WithParamInterface<BoxCase> {};

TEST_P(EditorBoxes, KeepTheirNamesAndExposeTheirValues) {
    drives.addDrive('S');
    auto w = makeWindow();
    w->show();
    auto* box = child<QComboBox>(*w, GetParam().object);
    ASSERT_GT(box->count(), 1);
    for (const int index : {1, 0}) {
        box->setCurrentIndex(index);
        QApplication::processEvents();
        const Heard h = heard(box);
        SCOPED_TRACE(box->currentText().toStdString());
        ASSERT_FALSE(box->currentText().isEmpty());
        EXPECT_EQ(h.name, GetParam().name);
        EXPECT_EQ(h.value, box->currentText().toStdString());
        EXPECT_EQ(h.text, box->currentText().toStdString());
        EXPECT_EQ(h.role, QAccessible::ComboBox);
    }
    // The list of the box is still reached through it, and its edit where it has one.
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(box);
    ASSERT_GE(iface->childCount(), 1);
    EXPECT_EQ(iface->child(0)->object(), box->view());
    EXPECT_EQ(iface->indexOfChild(iface->child(0)), 0);
    if (box->isEditable()) {
        ASSERT_EQ(iface->childCount(), 2);
        EXPECT_EQ(iface->child(1)->object(), box->lineEdit());
    }
    EXPECT_TRUE(iface->actionInterface()->actionNames().contains(
        QAccessibleActionInterface::showMenuAction()));
}

INSTANTIATE_TEST_SUITE_P(Boxes, EditorBoxes,
                         ::testing::Values(BoxCase{"DriveComboBox1", "Drive"},
                                           BoxCase{"destdriveC", "Destination drive"},
                                           BoxCase{"destkindC", "Kind of drive"},
                                           BoxCase{"filterCB", "Filter"}),
                         [](const auto& tp) { return std::string(tp.param.object); });

TEST_F(EditorTest, TheStatusBarIsHeardByItsMessage) {
    auto w = makeWindow();
    auto* status = child<QStatusBar>(*w, "StatusBar1");
    status->showMessage("Directory count: 12");
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(status);
    EXPECT_EQ(iface->text(QAccessible::Name).toStdString(), "Directory count: 12");
    EXPECT_EQ(iface->text(QAccessible::Description).toStdString(), "Status");
}

// A drive mapped after the window opened (a volume mounted meanwhile) is listed when the box
// opens, and the box shows the drive of the folder chosen in the tree, that one included.
TEST_F(EditorTest, TheDriveBoxFollowsTheTreeAndListsNewDrives) {
    drives.makeTree("D:\\", {"Projects\\", "Data\\"});
    auto w = makeWindow();
    w->show();
    auto* box = child<QComboBox>(*w, "DriveComboBox1");
    const int before = box->count();
    drives.addDrive('T');
    drives.makeTree("T:\\", {"photos\\"});

    tree->setPath("T:\\photos");
    EXPECT_EQ(box->currentText().left(3).toStdString(), "t: ");
    EXPECT_EQ(box->count(), before + 1);
    tree->setPath("D:\\Data");
    EXPECT_EQ(box->currentText().left(3).toStdString(), "d: ");

    drives.addDrive('U');
    box->showPopup();
    EXPECT_NE(box->findText("u: ", Qt::MatchStartsWith), -1);
    box->hidePopup();
    EXPECT_EQ(box->currentText().left(3).toStdString(), "d: ");
}

} // namespace
} // namespace editortest
