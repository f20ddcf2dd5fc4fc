#pragma once
#include "ui/named_combo_box.h"

class TDirectoryListBox;

// The drive combo box: one entry per mapped drive ("d: [host folder]"), lower-case letters.
// Choosing an entry, or setting Drive to another letter, raises changed(); an attached
// directory list is moved to the root of the chosen drive first.
// The tooltip of a drive letter in a drive list: the host folder it stands for; empty when the
// letter is not mapped.
[[nodiscard]] QString driveToolTip(char letter);

class TDriveComboBox : public ui::NamedComboBox {
    Q_OBJECT
  public:
    explicit TDriveComboBox(QWidget* parent = nullptr);

    // Re-reads the drive map; the shown drive stays when it is still mapped.
    void fillDrives();
    // The shown drive as a lower-case letter; 0 when none is mapped.
    [[nodiscard]] char Drive() const;
    void setDrive(char letter);
    // Shows the letter without raising changed() (follows a folder list moved elsewhere). A
    // letter not listed yet (a volume mounted since) fills the list anew first.
    void showDrive(char letter);
    // Fills the list anew, then opens it.
    void showPopup() override;
    void setDirList(TDirectoryListBox* list) { m_dirList = list; }

  signals:
    void changed();

  private:
    void chosen();
    [[nodiscard]] int indexOf(char letter) const;

    TDirectoryListBox* m_dirList = nullptr;
    char m_drive = 0;
};
