/*
 * Offers the mapped drive letters and moves an attached folder list along with the choice. The
 * item data holds the lower-case letter that lookups go by, and m_drive the drive shown. A user's
 * choice runs through chosen, setDrive and showDrive; the list is refilled and the index moved
 * under a signal blocker, so those steps raise no signals of the box.
 */
#include "drive_combo_box.h"

#include "directory_list_box.h"
#include "platform/ascii_text.h"
#include "platform/drive_map.h"

QString driveToolTip(char letter) {
    const auto root = platform::drives().hostRoot(letter);
    return root ? QString::fromLocal8Bit(root->c_str()) : QString();
}

TDriveComboBox::TDriveComboBox(QWidget* parent) : ui::NamedComboBox(parent) {
    fillDrives();
    connect(this, &QComboBox::activated, this, [this] { chosen(); });
}

void TDriveComboBox::fillDrives() {
    const QSignalBlocker block(this);
    clear();
    for (char c = 'a'; c <= 'z'; ++c) {
        const auto root = platform::drives().hostRoot(c);
        if (root)
            addItem(QString("%1: [%2]").arg(QChar(c)).arg(QString::fromLocal8Bit(root->c_str())),
                    QChar(c));
    }
    for (int i = 0; i < count(); ++i)
        setItemData(i, driveToolTip(itemData(i).toChar().toLatin1()), Qt::ToolTipRole);
    // When the shown drive is no longer mapped, the first listed one takes its place. With no
    // drives at all m_drive becomes 0, indexOf answers -1 and the box shows no entry. changed() is
    // not raised for this.
    if (indexOf(m_drive) < 0)
        m_drive = count() > 0 ? itemData(0).toChar().toLatin1() : 0;
    setCurrentIndex(indexOf(m_drive));
    setToolTip(m_drive ? driveToolTip(m_drive) : QString());
}

char TDriveComboBox::Drive() const {
    return m_drive;
}

int TDriveComboBox::indexOf(char letter) const {
    // The entries carry lower-case letters, so 'D' has to be lowered to be found.
    return letter ? findData(QChar(platform::lowerAZ(letter))) : -1;
}

void TDriveComboBox::showDrive(char letter) {
    if (indexOf(letter) < 0)
        fillDrives(); // a volume mounted since the list was filled
    const int index = indexOf(letter);
    if (index < 0)
        return;
    const QSignalBlocker block(this);
    setCurrentIndex(index);
    m_drive = platform::lowerAZ(letter);
    setToolTip(driveToolTip(m_drive));
}

// The list is read anew each time it opens: a volume mounted meanwhile is there.
void TDriveComboBox::showPopup() {
    fillDrives();
    QComboBox::showPopup();
}

void TDriveComboBox::setDrive(char letter) {
    if (indexOf(letter) < 0)
        fillDrives();
    const int index = indexOf(letter);
    // An unmapped letter, or the one already shown, ends here: the folder list is not moved and
    // changed() is not raised.
    if (index < 0 || platform::lowerAZ(letter) == m_drive)
        return;
    showDrive(letter);
    // showDrive has already put the lower-case letter in m_drive, so 'D' opens "d:\". This comes
    // before changed(), so its listeners run after the folder list was asked to move.
    if (m_dirList)
        m_dirList->openFolder(std::string(1, m_drive) + ":\\");
    emit changed();
}

void TDriveComboBox::chosen() {
    const int index = currentIndex();
    if (index < 0)
        return;
    const char letter = itemData(index).toChar().toLatin1();
    // With 0 here no letter equals m_drive, so the test for the same drive in setDrive lets the
    // choice through.
    m_drive = 0; // choosing the shown drive again moves the list to its root as well
    setDrive(letter);
}
