/*
 * Lets the user pick a folder through a drive box and a folder list, or type it, and hands back
 * the accepted text. A change in the folder list moves the drive box and overwrites the edit, and
 * the edit is what Ok reads. Ok passes that text to app::locationAccept, which decides whether the
 * dialog may close, and the accepted location waits in a hidden label. askLocation ties this
 * together for callers: it prepares the reused dialog, runs it modally and reads the label after
 * an accepted close.
 */
#include "location_chooser.h"

#include "option_rules.h"
#include "platform/dialog_service.h"
#include "platform/file_system.h"
#include "ui/qt_text.h"
#include "widgets/directory_list_box.h"
#include "widgets/drive_combo_box.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using ui::q;
using ui::s8;

TVekLocxxxF::TVekLocxxxF(platform::DialogService& dialogs, QWidget* parent)
    : QDialog(parent), m_dialogs(dialogs) {
    setObjectName("VekLocxxxF");
    setWindowTitle("Search Location ");
    resize(489, 233);
    setSizeGripEnabled(true);

    DriveComboBox1 = new TDriveComboBox(this);
    DriveComboBox1->setObjectName("DriveComboBox1");
    DriveComboBox1->setAccessibleName("Drive");
    DirectoryListBox1 = new TDirectoryListBox(this);
    DirectoryListBox1->setObjectName("DirectoryListBox1");
    DirectoryListBox1->setAccessibleName("Folders");
    DriveComboBox1->setDirList(DirectoryListBox1);
    Label2 = new QLabel("Resulting location", this);
    Label2->setObjectName("Label2");
    locxxxE = new QLineEdit(this);
    locxxxE->setObjectName("locxxxE");
    locxxxE->setAccessibleName("Resulting location");
    Label2->setBuddy(locxxxE);
    resultL = new QLabel(this);
    resultL->setObjectName("resultL");
    resultL->setAccessibleName("Result");
    resultL->setVisible(false);
    SavelocB = new QPushButton("Ok", this);
    SavelocB->setObjectName("SavelocB");
    SavelocB->setAccessibleName("Ok");
    SavelocB->setAutoDefault(false);
    SavelocB->setDefault(true); // Enter in the edit accepts, as a click on Ok does
    CancelB = new QPushButton("Cancel", this);
    CancelB->setObjectName("CancelB");
    CancelB->setAccessibleName("Cancel");
    // QDialog makes its push buttons auto-default, so without this Cancel would take the default
    // role from Ok when it gets the focus.
    CancelB->setAutoDefault(false);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(DriveComboBox1);
    layout->addWidget(DirectoryListBox1, 1);
    layout->addWidget(Label2);
    layout->addWidget(locxxxE);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(SavelocB);
    buttons->addWidget(CancelB);
    layout->addLayout(buttons);

    connect(SavelocB, &QPushButton::clicked, this, [this] { SavelocBClick(); });
    connect(CancelB, &QPushButton::clicked, this, [this] { CancelBClick(); });
    connect(DirectoryListBox1, &TDirectoryListBox::changed, this, [this] {
        // The path starts with its drive letter, which is all the box needs to follow the list.
        DriveComboBox1->showDrive(DirectoryListBox1->Directory().front());
        DirectoryListBox1Change();
    });
    connect(DirectoryListBox1, &TDirectoryListBox::failed, this, [this](platform::WinError e) {
        m_dialogs.message(platform::MsgKind::Error,
                          "I/O error " + std::to_string(static_cast<unsigned>(e)));
    });

    std::string start = platform::currentFolder();
    if (start.empty() && DriveComboBox1->Drive())
        start = std::string(1, DriveComboBox1->Drive()) + ":\\";
    if (!start.empty() && platform::succeeded(DirectoryListBox1->setDirectory(start)))
        DriveComboBox1->showDrive(start.front());
}

std::string TVekLocxxxF::listFolder() const {
    return DirectoryListBox1->Directory();
}

void TVekLocxxxF::changeFolder(const std::string& folder) {
    DirectoryListBox1->openFolder(folder);
}

void TVekLocxxxF::DirectoryListBox1Change() {
    locxxxE->setText(q(DirectoryListBox1->Directory()));
}

void TVekLocxxxF::setLocationText(const std::string& text) {
    locxxxE->setText(q(text));
}

std::string TVekLocxxxF::result() const {
    return s8(resultL->text());
}

std::string TVekLocxxxF::askLocation(const std::string& caption, const std::string& preset) {
    setWindowTitle(q(caption));
    setLocationText(preset);
    resultL->clear();
    // The dialog outlives one use, so the drives are listed afresh and the list's own drive is
    // selected again; an empty folder has no first letter to read.
    DriveComboBox1->fillDrives();
    if (!DirectoryListBox1->Directory().empty())
        DriveComboBox1->showDrive(DirectoryListBox1->Directory().front());
    if (exec() == QDialog::Accepted)
        return result();
    return {};
}
void TVekLocxxxF::SavelocBClick() {
    const auto answer = app::locationAccept(s8(locxxxE->text()), m_dialogs);
    if (!answer.close)
        return;
    // Stored before accept(), because askLocation reads the label as soon as exec() returns.
    resultL->setText(q(answer.result));
    accept();
}

void TVekLocxxxF::CancelBClick() {
    reject();
}

void TVekLocxxxF::keyPressEvent(QKeyEvent* event) {
    // Escape takes the same path as the Cancel button; other keys, Enter among them, stay with
    // QDialog.
    if (event->key() == Qt::Key_Escape) {
        CancelBClick();
        return;
    }
    QDialog::keyPressEvent(event);
}
