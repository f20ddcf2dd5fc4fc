// The editor at the keyboard: Esc closes an open menu or drop-down list before the editor,
// the destination box takes one typed letter (or an entry of its list), and Delete from list leaves
// nothing chosen.
#include "editor_fixture.h"
#include "widgets/drive_combo_box.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

namespace editortest {
namespace {

using editor::Field;

// Presses Esc where the keyboard is: in the open pop-up, else in the window's focus.
void pressEscape(QWidget& window) {
    QWidget* target = QApplication::activePopupWidget();
    if (target && target->focusWidget())
        target = target->focusWidget();
    if (!target)
        target = window.focusWidget() ? window.focusWidget() : &window;
    QTest::keyClick(target, Qt::Key_Escape);
}

class Keyboard : public EditorTest {};

TEST_F(Keyboard, EscClosesAnOpenPopUpFirstAndThenTheEditor) {
    struct Case {
        const char* name;
        std::function<void(TprojecteditF&)> open;
    };
    auto dropDown = [](const char* box) {
        return [box](TprojecteditF& w) { w.findChild<QComboBox*>(box)->showPopup(); };
    };
    const Case cases[] = {
        {"PM1", [](TprojecteditF& w) { w.PM1().popup(w.mapToGlobal(QPoint(50, 50))); }},
        {"DriveComboBox1", dropDown("DriveComboBox1")},
        {"destdriveC", dropDown("destdriveC")},
        {"destkindC", dropDown("destkindC")},
    };
    for (const Case& c : cases) {
        auto w = makeWindow();
        w->show();
        QApplication::setActiveWindow(w.get());
        QApplication::processEvents();
        QSignalSpy finished(w.get(), &QDialog::finished);
        c.open(*w);
        QApplication::processEvents();
        ASSERT_NE(QApplication::activePopupWidget(), nullptr) << c.name;

        pressEscape(*w);
        QApplication::processEvents();
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << c.name;
        EXPECT_EQ(finished.count(), 0) << c.name;
        EXPECT_TRUE(w->isVisible()) << c.name;

        pressEscape(*w);
        QApplication::processEvents();
        EXPECT_EQ(finished.count(), 1) << c.name;
        EXPECT_EQ(w->result(), QDialog::Rejected) << c.name;
    }
}

TEST_F(Keyboard, TheDestinationBoxTakesOneTypedLetter) {
    struct Case {
        const char* typed;
        const char* shown;
    };
    // One typed letter, or what an entry of the list holds.
    const Case cases[] = {{"t", "t"}, {"tx", "t"}, {"S:omething", "S:"}, {"::", ":"}};
    for (const Case& c : cases) {
        auto w = makeWindow();
        auto* box = child<QComboBox>(*w, "destdriveC");
        QTest::keyClicks(box->lineEdit(), c.typed);
        EXPECT_EQ(w->text(Field::destdriveC), c.shown) << c.typed;
    }
    // A chosen entry stays whole and takes no letter more; shortened, it is one letter again.
    auto w = makeWindow();
    auto* box = child<QComboBox>(*w, "destdriveC");
    box->setCurrentIndex(box->findText("t:"));
    QTest::keyClick(box->lineEdit(), Qt::Key_End);
    QTest::keyClicks(box->lineEdit(), "x");
    EXPECT_EQ(w->text(Field::destdriveC), "t:");
    QTest::keyClick(box->lineEdit(), Qt::Key_Backspace);
    QTest::keyClicks(box->lineEdit(), "x");
    EXPECT_EQ(w->text(Field::destdriveC), "t");
    box->setCurrentIndex(0);
    EXPECT_EQ(w->text(Field::destdriveC), "<default>");
}

TEST_F(Keyboard, AfterDeleteFromListNoEntryIsChosen) {
    auto w = makeWindow();
    setItems(*w, {"C:\\a", "C:\\b", "C:\\c"});
    auto* list = child<QListWidget>(*w, "fdlistLB");
    list->setCurrentRow(1);
    auto* remove = child<QPushButton>(*w, "Delete");
    remove->click();
    EXPECT_EQ(items(*w), (std::vector<std::string>{"C:\\a", "C:\\c"}));
    EXPECT_EQ(w->selectedItem(), -1);
    remove->click();
    EXPECT_EQ(items(*w), (std::vector<std::string>{"C:\\a", "C:\\c"}));
}

TEST_F(Keyboard, TheHelpButtonSaysWhatItIs) {
    auto w = makeWindow();
    auto* help = child<QToolButton>(*w, "HelpB");
    EXPECT_EQ(help->toolTip(), "Help");
    EXPECT_EQ(help->accessibleName(), "Help");
}

} // namespace
} // namespace editortest
