// The option dialogs as the user meets them: typed text, Enter, and texts that fit.
#include "app/about_box.h"
#include "app/allowed_drive_dialog.h"
#include "app/location_chooser.h"
#include "app_fixture.h"
#include "stored/settings.h"
#include "ui/qt_dialog_service.h"
#include "ui/wrapping_label.h"

#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>

namespace apptest {
namespace {

// Labels of a shown window whose text does not fit the room they were given.
std::vector<std::string> cutOffLabels(QWidget& window) {
    std::vector<std::string> cut;
    for (QLabel* label : window.findChildren<QLabel*>()) {
        // Invisible labels are skipped, so the window must be shown before the call; otherwise the
        // result is empty whatever the texts are.
        if (!label->isVisible() || label->text().isEmpty())
            continue;
        // The size hint of a wrapping label does not tell how tall it gets at its present width.
        // Its height is therefore asked for that width, and its width only has to reach the
        // minimum hint.
        const QSize need = label->wordWrap() ? QSize(label->minimumSizeHint().width(),
                                                     label->heightForWidth(label->width()))
                                             : label->sizeHint();
        if (label->width() < need.width() || label->height() < need.height())
            cut.push_back(label->text().toStdString());
    }
    return cut;
}

// Whether a window is wide enough for its caption beside the title bar's buttons (room for
// three of them, whatever the window manager draws).
bool captionFits(const QWidget& window) {
    // 96 pixels in all, so a caption 200 pixels wide needs a window of at least 296.
    const int buttons = 3 * 32;
    return window.width() >= window.fontMetrics().horizontalAdvance(window.windowTitle()) + buttons;
}

// One typed text and its outcome. When accepted is false the box must stay open, and stored is
// then "before", the value the setting had at the start.
struct TypedCase {
    const char* name;
    const char* typed;
    bool enter; // Enter in the box, else a click on Ok
    bool accepted;
    std::string stored;
    std::vector<std::string> messages;
};

class AllowedDriveBox : public ::testing::TestWithParam<TypedCase> {};

TEST_P(AllowedDriveBox, KeepsWhatWasTyped) {
    const auto& c = GetParam();
    testsupport::ScriptedDialogs dialogs;
    stored::Settings settings;
    settings.alloweddrive = "before";
    TalloweddestdriveF box(settings, dialogs);
    // Empties the box, so that the typed characters are the whole text.
    box.setDriveText("");
    box.show();
    auto* combo = box.findChild<QComboBox*>("alloweddestdriveC");
    ASSERT_NE(combo, nullptr);
    combo->setFocus();
    // Real key events go through the line edit, and with them through the combo box's own
    // completion, which ignores case by default. That is why the table has "a" and "all": the text
    // must be judged and stored as typed, not turned into "All".
    QTest::keyClicks(combo->lineEdit(), c.typed);
    if (c.enter)
        QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
    else
        box.findChild<QPushButton*>("okB")->click();
    EXPECT_EQ(box.result(), c.accepted ? QDialog::Accepted : QDialog::Rejected);
    // Rejected is also the result of a dialog that was never closed, so only the visibility shows
    // that a refused text leaves the box open for another try.
    EXPECT_EQ(box.isVisible(), !c.accepted);
    EXPECT_EQ(settings.alloweddrive, c.stored);
    EXPECT_EQ(dialogs.texts(), c.messages);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AllowedDriveBox,
    ::testing::Values(TypedCase{"upperLetterEnter", "E", true, true, "E", {}},
                      TypedCase{"upperLetterOk", "E", false, true, "E", {}},
                      TypedCase{"lowerLetterEnter", "e", true, true, "e", {}},
                      TypedCase{"AllEnter", "All", true, true, "All", {}},
                      TypedCase{"allLowerCaseEnter", "all", true, false, "before", {"Invalid!"}},
                      TypedCase{"allLowerCaseOk", "all", false, false, "before", {"Invalid!"}},
                      TypedCase{"prefixOfAll", "a", true, true, "a", {}}),
    [](const auto& tp) { return std::string(tp.param.name); });

// The folder exists on the scratch drive, so Enter accepts it without a question and the dialog
// list stays empty.
TEST(LocationChooserKeys, EnterInTheEditAccepts) {
    testsupport::TempDrives drives;
    drives.addDrive('D');
    drives.makeTree("D:\\", {"Data\\"});
    testsupport::ScriptedDialogs dialogs;
    TVekLocxxxF chooser(dialogs);
    chooser.show();
    auto* edit = chooser.findChild<QLineEdit*>("locxxxE");
    edit->clear();
    edit->setFocus();
    QTest::keyClicks(edit, "D:\\Data");
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(chooser.result(), "D:\\Data");
    EXPECT_FALSE(chooser.isVisible());
    EXPECT_TRUE(dialogs.texts().empty());
}

// Each dialog is shown before it is measured, because the layout gives the labels their final
// sizes only then. The chooser gets a long caption, as its width has to hold that too.
TEST(DialogTexts, TheOptionDialogsShowTheirWholeTexts) {
    testsupport::ScriptedDialogs dialogs;
    stored::Settings settings;
    TalloweddestdriveF allowed(settings, dialogs);
    allowed.show();
    EXPECT_EQ(cutOffLabels(allowed), std::vector<std::string>{});
    EXPECT_TRUE(captionFits(allowed));
    TVekLocxxxF chooser(dialogs);
    chooser.setWindowTitle("Give Default destination for empty folders");
    chooser.show();
    EXPECT_EQ(cutOffLabels(chooser), std::vector<std::string>{});
    EXPECT_TRUE(captionFits(chooser));
    TAboutBox about;
    about.show();
    EXPECT_EQ(cutOffLabels(about), std::vector<std::string>{});
}

TEST(DialogTexts, MessageBoxesShowTheirWholeTexts) {
    // A path of 185 characters (3 + 40 + 1 + 60 + 1 + 80) with no space in it, so wrapping at
    // spaces alone could not make it fit.
    const std::string longPath =
        "D:\\" + std::string(40, 'x') + "\\" + std::string(60, 'y') + "\\" + std::string(80, 'z');
    for (const std::string& text :
         {std::string("Invalid!"),
          std::string("Chosen location is invalid or does not exist. "
                      "I try to create it??"),
          "Unable to create " + longPath + ". Probably invalid drive or not writable!" +
              " accept it anyway??",
          "ERROR: unable to load the file. " + longPath}) {
        // Both button sets are tried with each text, as the buttons also take part in the width of
        // the box.
        for (const bool yesNo : {false, true}) {
            const auto box = ui::messageBoxOf(platform::MsgKind::Error, text, yesNo);
            box->show();
            EXPECT_EQ(cutOffLabels(*box), std::vector<std::string>{}) << text;
            EXPECT_TRUE(captionFits(*box));
            // Wrapping must not be bought with a box that runs off the screen.
            EXPECT_TRUE(box->screen()->geometry().contains(box->geometry())) << text;
            // The path wraps on the screen, never in the text: a screen reader and a copy get
            // it whole.
            auto* shown = box->findChild<QLabel*>("textL");
            ASSERT_NE(shown, nullptr);
            EXPECT_EQ(box->text().toStdString(), text);
            EXPECT_EQ(shown->text().toStdString(), text);
            EXPECT_EQ(
                QAccessible::queryAccessibleInterface(shown)->text(QAccessible::Name).toStdString(),
                text);
            // Measures the lines as they are broken for the label's real inner width. Spaces at
            // the end of a line are trimmed first, since they may hang over the edge without
            // cutting off any text.
            const int room = shown->contentsRect().width();
            for (const QString& line : ui::wrappedLines(shown->text(), shown->font(), room))
                EXPECT_LE(shown->fontMetrics().horizontalAdvance(line.trimmed()), room) << text;
            box->hide();
        }
    }
}

} // namespace
} // namespace apptest
