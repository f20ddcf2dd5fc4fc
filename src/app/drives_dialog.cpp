/*
 * Lists the drive letters in use and lets the user add, change or remove the ones mapped to
 * folders. fill() is the centre: it rereads the settings file, rebuilds m_inUse, and derives the
 * list, the letter box, the hint and the button states from it. Add, Change and Remove first ask
 * the app rules for a refusal, then the user where needed, and then call write(), which stores the
 * mapping, passes the drives to m_deps.apply and fills again. Each change is stored at once, so
 * closing has nothing left to save.
 */
#include "drives_dialog.h"

#include "platform/dialog_service.h"
#include "toolkit/myfiletools.h"
#include "ui/named_combo_box.h"
#include "ui/qt_text.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cctype>
#include <cstring>

using ui::q;
using ui::s8;

namespace {

// The switch has no default, so a compiler can warn when a new kind is not handled. Mapping leaves
// it for the return at the end.
QString kindText(app::DriveInUse::Kind kind) {
    switch (kind) {
    case app::DriveInUse::Kind::HostRoot:
        return QStringLiteral("Host root");
    case app::DriveInUse::Kind::Volume:
        return QStringLiteral("Mounted volume");
    case app::DriveInUse::Kind::Leaving:
        return QStringLiteral("Removed at the next start");
    case app::DriveInUse::Kind::Mapping:
        break;
    }
    return QStringLiteral("Folder you chose");
}

// role becomes the accessible name, which a screen reader speaks in place of the short caption.
// With auto-default on, Enter in the folder edit would press one of the dialog's buttons.
QPushButton* button(QWidget* parent, const char* name, const char* caption, const char* role) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setAccessibleName(role);
    b->setAutoDefault(false);
    return b;
}

} // namespace

TdrivesF::TdrivesF(app::DrivesDeps deps, platform::DialogService& dialogs, QWidget* parent)
    : QDialog(parent), m_deps(std::move(deps)), m_dialogs(dialogs) {
    setObjectName("drivesF");
    setWindowTitle("Drives");
    auto* layout = new QVBoxLayout(this);

    auto* aboutL = new QLabel("A drive letter stands for a folder of this computer: projects name "
                              "their folders by it, as in E:\\Photos.",
                              this);
    aboutL->setObjectName("aboutL");
    aboutL->setWordWrap(true);
    layout->addWidget(aboutL);

    auto* listLabel = new QLabel("Drive letters in use:", this);
    listLabel->setObjectName("drivesL");
    layout->addWidget(listLabel);
    drivesLV = new QTreeWidget(this);
    drivesLV->setObjectName("drivesLV");
    drivesLV->setAccessibleName("Drive letters in use");
    drivesLV->setColumnCount(4);
    drivesLV->setHeaderLabels({"Drive", "Folder", "Kind", "Label"});
    drivesLV->setRootIsDecorated(false);
    drivesLV->setSelectionMode(QAbstractItemView::SingleSelection);
    // Off, because the last column would otherwise take the spare width too; it is meant for the
    // folder column, the only one set to stretch.
    drivesLV->header()->setStretchLastSection(false);
    for (int column : {0, 2, 3})
        drivesLV->header()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    drivesLV->header()->setSectionResizeMode(1, QHeaderView::Stretch);
    drivesLV->setMinimumSize(640, 180);
    // The end of a long folder tells it apart from its neighbours: the middle gives way.
    drivesLV->setTextElideMode(Qt::ElideMiddle);
    listLabel->setBuddy(drivesLV);
    layout->addWidget(drivesLV);

    auto* grid = new QGridLayout;
    auto* letterL = new QLabel("Dri&ve:", this);
    letterL->setObjectName("letterL");
    letterC = new ui::NamedComboBox(this);
    letterC->setObjectName("letterC");
    letterC->setAccessibleName("Drive letter");
    letterL->setBuddy(letterC);
    letterHintL = new QLabel(this);
    letterHintL->setObjectName("letterHintL");
    letterHintL->setWordWrap(true);
    auto* folderL = new QLabel("&Folder:", this);
    folderL->setObjectName("folderL");
    folderE = new QLineEdit(this);
    folderE->setObjectName("folderE");
    folderE->setAccessibleName("Folder");
    folderE->setPlaceholderText("/srv/data");
    folderL->setBuddy(folderE);
    browseB = button(this, "browseB", "&Browse...", "Browse for the folder");
    // A letter in use says so on the line under the box.
    grid->addWidget(letterL, 0, 0);
    grid->addWidget(letterC, 0, 1);
    grid->addWidget(letterHintL, 1, 1, 1, 2);
    grid->addWidget(folderL, 2, 0);
    grid->addWidget(folderE, 2, 1);
    grid->addWidget(browseB, 2, 2);
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);

    auto* buttons = new QHBoxLayout;
    addB = button(this, "addB", "&Add", "Add the mapping");
    changeB = button(this, "changeB", "&Change", "Change the selected mapping's folder");
    removeB = button(this, "removeB", "&Remove", "Remove the selected mapping");
    closeB = button(this, "closeB", "Close", "Close");
    for (QPushButton* b : {addB, changeB, removeB})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(closeB);
    layout->addLayout(buttons);

    connect(browseB, &QPushButton::clicked, this, [this] { browseBClick(); });
    connect(addB, &QPushButton::clicked, this, [this] { addBClick(); });
    connect(changeB, &QPushButton::clicked, this, [this] { changeBClick(); });
    connect(removeB, &QPushButton::clicked, this, [this] { removeBClick(); });
    connect(closeB, &QPushButton::clicked, this, [this] { accept(); });
    connect(drivesLV, &QTreeWidget::itemSelectionChanged, this, [this] { rowChosen(); });
    connect(letterC, &QComboBox::currentIndexChanged, this, [this] { letterChosen(); });
    // Comes last because it works on the list, the letter box, the hint, the edit and the buttons
    // made above.
    fill();
}

void TdrivesF::ask() {
    // Filled anew for each showing, since the file or the mounted volumes may have changed since
    // the constructor ran.
    fill();
    exec();
}

void TdrivesF::fill() {
    // Remembered by letter before the rows are cleared, because its row may have another position
    // afterwards.
    const char selected = selectedLetter();
    const auto section = platform::readDrivesSection(m_deps.settingsHostPath);
    // The callback is optional; without one there are simply no volumes.
    const auto volumes = m_deps.volumes ? m_deps.volumes() : std::map<char, std::string>{};
    m_inUse = app::drivesInUse(section.letters, volumes, m_deps.labelOf);
    if (m_leaving) {
        // Out of the file, still in force: the drive of the program's own files.
        const auto at = std::find_if(m_inUse.begin(), m_inUse.end(),
                                     [&](const auto& d) { return d.letter >= m_leaving->letter; });
        if (at == m_inUse.end() || at->letter != m_leaving->letter)
            m_inUse.insert(at, *m_leaving);
    }
    // Clearing and selecting rows would otherwise run rowChosen on a half-built list. The block
    // lasts to the end of the method, so rowChosen is called by hand once everything stands.
    const QSignalBlocker block(drivesLV);
    drivesLV->clear();
    for (const app::DriveInUse& d : m_inUse) {
        auto* row = new QTreeWidgetItem(drivesLV);
        row->setText(0, QString("%1:").arg(QChar(d.letter)));
        row->setText(1, q(d.folder));
        row->setToolTip(1, q(d.folder));
        row->setText(2, kindText(d.kind));
        row->setText(3, q(d.label));
        // The bare letter is stored beside the shown "E:", so selectedLetter and selectLetter need
        // not take the text apart.
        row->setData(0, Qt::UserRole, QChar(d.letter));
    }
    fillLetters();
    selectLetter(selected);
    rowChosen();
}

// Every letter, those in use marked so: a letter typed in the box is found whether it is free
// or not, and a used one says what it stands for.
void TdrivesF::fillLetters() {
    // Taken before clear() empties the box. As in fill(), the signal is blocked during the rebuild
    // and its handler, letterChosen, is called once at the end.
    const QVariant kept = letterC->currentData();
    const QSignalBlocker block(letterC);
    letterC->clear();
    int firstFree = -1;
    for (char c = 'A'; c <= 'Z'; ++c) {
        const bool used = std::any_of(m_inUse.begin(), m_inUse.end(),
                                      [&](const app::DriveInUse& d) { return d.letter == c; });
        letterC->addItem(
            used ? QString("%1:  (in use)").arg(QChar(c)) : QString("%1:").arg(QChar(c)), QChar(c));
        if (!used && firstFree < 0)
            firstFree = letterC->count() - 1;
    }
    // The earlier choice comes back only while it is still free. After E was added, E is in use
    // and the box moves to the first free letter, ready for the next Add. With all 26 in use
    // firstFree is still -1, which leaves the box without a choice.
    const int keptIndex = kept.isValid() ? letterC->findData(kept) : -1;
    letterC->setCurrentIndex(keptIndex >= 0 && !isUsed(kept.toChar().toLatin1()) ? keptIndex
                                                                                 : firstFree);
    letterChosen();
}

bool TdrivesF::isUsed(char letter) const {
    return std::any_of(m_inUse.begin(), m_inUse.end(),
                       [&](const app::DriveInUse& d) { return d.letter == letter; });
}

// A letter in use says what it stands for beside the box.
void TdrivesF::letterChosen() {
    const QVariant data = letterC->currentData();
    // 0 stands for no choice. No drive has that letter, so the search finds nothing and the hint
    // is cleared.
    const char letter = data.isValid() ? data.toChar().toLatin1() : 0;
    const auto used = std::find_if(m_inUse.begin(), m_inUse.end(),
                                   [&](const app::DriveInUse& d) { return d.letter == letter; });
    if (used == m_inUse.end()) {
        letterHintL->clear();
        return;
    }
    // The text comes from the same rule that addBClick asks, so the hint and the later error
    // agree. No folder is being judged here, so "/" is passed for it.
    letterHintL->setText(
        q(app::mappingRefusal(letter, "/", true, m_inUse, 0).value_or(std::string())));
}

char TdrivesF::selectedLetter() const {
    const auto rows = drivesLV->selectedItems();
    // The list allows one selected row at most, so the first is the only one. 0 means that none is
    // chosen.
    return rows.isEmpty() ? 0 : rows.front()->data(0, Qt::UserRole).toChar().toLatin1();
}

// A letter of 0, or one that is no longer listed, leaves nothing selected. Making the row current
// as well lets the arrow keys go on from it.
void TdrivesF::selectLetter(char letter) {
    drivesLV->clearSelection();
    for (int i = 0; i < drivesLV->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = drivesLV->topLevelItem(i);
        if (letter && row->data(0, Qt::UserRole).toChar().toLatin1() == letter) {
            row->setSelected(true);
            drivesLV->setCurrentItem(row);
        }
    }
}

void TdrivesF::setLetter(char letter) {
    // findData gives -1 for a letter the box does not hold, a lower-case one included, and the box
    // is then left without a choice.
    letterC->setCurrentIndex(letterC->findData(QChar(letter)));
}

void TdrivesF::setFolderText(const std::string& folder) {
    folderE->setText(q(folder));
}

// A mapping chosen in the list can be changed or removed; its folder comes into the edit.
void TdrivesF::rowChosen() {
    const char letter = selectedLetter();
    const auto it = std::find_if(m_inUse.begin(), m_inUse.end(),
                                 [&](const app::DriveInUse& d) { return d.letter == letter; });
    // The host root, mounted volumes and a leaving drive cannot be edited here. For them, and with
    // no row chosen, both buttons go off and the folder edit keeps its text, so a folder already
    // typed for Add is not lost.
    const bool mapping = it != m_inUse.end() && it->kind == app::DriveInUse::Kind::Mapping;
    changeB->setEnabled(mapping);
    removeB->setEnabled(mapping);
    if (mapping)
        folderE->setText(q(it->folder));
}

void TdrivesF::browseBClick() {
    // Browsing starts at the typed folder if it is an absolute host path, otherwise at the root.
    // Cancelling leaves the edit as it was.
    std::string start = s8(folderE->text());
    if (start.empty() || start.front() != '/')
        start = "/";
    if (const auto folder = m_dialogs.chooseFolder("Choose the drive's folder", start))
        folderE->setText(q(*folder));
}

bool TdrivesF::write(char letter, const std::optional<std::string>& folder) {
    // A missing folder means that the letter is to be removed. The file is written first, so that
    // after a failure neither the drives in force nor the list have been touched, as the message
    // says.
    const platform::HostResult r =
        platform::writeDriveMapping(m_deps.settingsHostPath, letter, folder);
    if (!r.ok()) {
        toolkit::errormsg(m_dialogs, "Unable to write to " + r.path + " (" +
                                         std::strerror(r.error) + "); the drives are unchanged.");
        return false;
    }
    // Read back instead of patched in memory, so that what is applied comes from the file as it
    // now stands.
    platform::DrivesSection section = platform::readDrivesSection(m_deps.settingsHostPath);
    // The letter from the list is upper case while stateLetter may be either. The cast is there
    // because toupper must not be given a negative value.
    const bool ownFiles = std::toupper(static_cast<unsigned char>(m_deps.stateLetter)) == letter;
    if (!folder && ownFiles) {
        // The settings are written through this drive at close: it stays until then.
        const auto it = std::find_if(m_inUse.begin(), m_inUse.end(),
                                     [&](const app::DriveInUse& d) { return d.letter == letter; });
        if (it != m_inUse.end()) {
            // Copied now because fill() below replaces m_inUse; from this copy it puts the row
            // back, marked as leaving.
            m_leaving = *it;
            m_leaving->kind = app::DriveInUse::Kind::Leaving;
            section.letters.emplace_back(letter, it->folder);
        }
    }
    if (m_deps.apply)
        m_deps.apply(section);
    fill();
    // Shown after fill(), so the list behind the box already has the drive's new kind.
    if (!folder && ownFiles)
        m_dialogs.plain("Drive " + std::string(1, letter) +
                        ": is removed from your drives. It holds the program's own settings, so it "
                        "stays in use until the program ends.");
    return true;
}

bool TdrivesF::overlapAccepted(char letter, const std::string& folder, const char* verb) {
    // An overlap is no refusal, only a question, with No as the default answer. verb starts its
    // last sentence, as in "Add drive E: all the same?".
    const auto overlap = app::mappingOverlap(letter, folder, m_inUse);
    if (!overlap)
        return true;
    return m_dialogs.askYesNoDefaultNo(
        platform::MsgKind::Warning,
        *overlap + " A run refuses to mirror from one of these drives to the other. " + verb +
            " drive " + std::string(1, letter) + ": all the same?");
}

void TdrivesF::addBClick() {
    const int index = letterC->currentIndex();
    // The box has no choice when fillLetters found no free letter.
    if (index < 0) {
        toolkit::errormsg(m_dialogs, "Every drive letter is in use.");
        return;
    }
    const char letter = letterC->itemData(index).toChar().toLatin1();
    const std::string folder = s8(folderE->text());
    // The box also offers letters in use, so the rule has to be asked here. It gets true for a
    // letter that is to be new; changeBClick passes false, as its letter comes from the list and
    // is in use already.
    if (const auto refused =
            app::mappingRefusal(letter, folder, true, m_inUse, m_deps.stateLetter, m_deps.kindOf)) {
        toolkit::errormsg(m_dialogs, *refused);
        return;
    }
    if (!overlapAccepted(letter, folder, "Add"))
        return;
    // write() has filled the list again but kept the old selection. Selecting the new row runs
    // rowChosen, which turns on Change and Remove for it and brings the stored folder text into
    // the edit.
    if (write(letter, app::mappingFolderText(folder)))
        selectLetter(letter);
}

void TdrivesF::changeBClick() {
    // The letter comes from the selected row, not from the letter box; only the folder edit is
    // shared with Add.
    const char letter = selectedLetter();
    if (!letter) {
        toolkit::errormsg(m_dialogs, "Choose the drive to change in the list first.");
        return;
    }
    const std::string folder = s8(folderE->text());
    if (const auto refused = app::mappingRefusal(letter, folder, false, m_inUse, m_deps.stateLetter,
                                                 m_deps.kindOf)) {
        toolkit::errormsg(m_dialogs, *refused);
        return;
    }
    if (!overlapAccepted(letter, folder, "Change"))
        return;
    if (write(letter, app::mappingFolderText(folder)))
        selectLetter(letter);
}

void TdrivesF::removeBClick() {
    const char letter = selectedLetter();
    // The button is off unless a mapping is chosen; this covers a call that comes another way.
    if (!letter) {
        toolkit::errormsg(m_dialogs, "Choose the drive to remove in the list first.");
        return;
    }
    if (const auto refused = app::removalRefusal(letter, m_inUse)) {
        toolkit::errormsg(m_dialogs, *refused);
        return;
    }
    // The letter was taken from a row, and fill() makes the rows from m_inUse, so the entry is
    // there to be found.
    const auto it = std::find_if(m_inUse.begin(), m_inUse.end(),
                                 [&](const app::DriveInUse& d) { return d.letter == letter; });
    if (!m_dialogs.askYesNoDefaultNo(platform::MsgKind::Confirmation, app::removalQuestion(*it)))
        return;
    write(letter, std::nullopt);
}

void TdrivesF::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        // Escape ends the dialog as the Close button does, as accepted: there is no pending change
        // that it could cancel.
        accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
