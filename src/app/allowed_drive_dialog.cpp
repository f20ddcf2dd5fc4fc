/*
 * Lets the user enter one drive text and leaves it to app::allowedDriveAccept whether the dialog
 * may close. ask() presets the box and runs the modal loop. The Ok button and Enter in the box
 * both end in okBClick, the Cancel button and Escape both in CancelBClick. The settings and the
 * dialog service are held by reference, so they must outlive the dialog.
 */
#include "allowed_drive_dialog.h"

#include "option_rules.h"
#include "stored/settings.h"
#include "ui/named_combo_box.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TalloweddestdriveF::TalloweddestdriveF(stored::Settings& settings, platform::DialogService& dialogs,
                                       QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      m_settings(settings), m_dialogs(dialogs) {
    setObjectName("alloweddestdriveF");
    setWindowTitle("Limitation backup drives");
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(2);
    // Fixed, but as large as its texts need at the desktop's font size.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    auto label = [&](const char* name, const char* text) {
        auto* l = new QLabel(text, this);
        l->setObjectName(name);
        layout->addWidget(l);
    };
    label("Label1", "For extra protection reasons you can give ");
    label("Label2", "the drive you usually write to:");
    alloweddestdriveC = new ui::NamedComboBox(this);
    alloweddestdriveC->setObjectName("alloweddestdriveC");
    alloweddestdriveC->setAccessibleName("Allowed destination drive");
    alloweddestdriveC->setEditable(true);
    alloweddestdriveC->setInsertPolicy(QComboBox::NoInsert);
    // What was typed is kept as typed: no completion to an entry ("E" would become "e", "all"
    // "All"), and Enter goes to Ok before the box can match the text to an entry.
    alloweddestdriveC->setCompleter(nullptr);
    // The filter sees a key press before the line edit does, which is what lets eventFilter take
    // Enter away from the box.
    alloweddestdriveC->lineEdit()->installEventFilter(this);
    alloweddestdriveC->addItem("All");
    // "All" is entry 0 and the letters follow it, so "c" is entry 3.
    for (char c = 'a'; c <= 'z'; ++c)
        alloweddestdriveC->addItem(QString(QChar(c)));
    alloweddestdriveC->setCurrentText("All");
    layout->addWidget(alloweddestdriveC);
    label("Label3", "When you try to run a project which would");
    label("Label4", "write to any other drive than given here,");
    label("Label5", "then you will get an error.");

    okB = new QPushButton("Ok", this);
    okB->setObjectName("okB");
    okB->setAccessibleName("Ok");
    // With auto-default on, a button that gets the focus takes over as the default one; off for
    // both buttons, Ok keeps that role.
    okB->setAutoDefault(false);
    okB->setDefault(true);
    CancelB = new QPushButton("Cancel", this);
    CancelB->setObjectName("CancelB");
    CancelB->setAccessibleName("Cancel");
    CancelB->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(okB);
    buttons->addWidget(CancelB);
    layout->addLayout(buttons);

    connect(okB, &QPushButton::clicked, this, [this] { okBClick(); });
    connect(CancelB, &QPushButton::clicked, this, [this] { CancelBClick(); });
}

// Decodes with the local 8-bit encoding, the one okBClick encodes with, so a text goes both ways
// alike. The box is editable, so the text need not match an entry.
void TalloweddestdriveF::setDriveText(const std::string& text) {
    alloweddestdriveC->setCurrentText(
        QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size())));
}

void TalloweddestdriveF::ask() {
    setDriveText(m_settings.alloweddrive);
    exec();
}

// When the text is not accepted the dialog stays open with the text still in the box, ready to be
// corrected.
void TalloweddestdriveF::okBClick() {
    if (app::allowedDriveAccept(alloweddestdriveC->currentText().toLocal8Bit().toStdString(),
                                m_settings, m_dialogs))
        accept();
}

void TalloweddestdriveF::CancelBClick() {
    reject();
}

bool TalloweddestdriveF::eventFilter(QObject* watched, QEvent* event) {
    if (watched == alloweddestdriveC->lineEdit() && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            okBClick();
            // Returning true ends the key press here: neither the line edit nor the default button
            // gets it, so okBClick runs once per press.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TalloweddestdriveF::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        CancelBClick();
        return;
    }
    QDialog::keyPressEvent(event);
}
