#pragma once
#include "drives_rules.h"

#include <QDialog>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace platform {
class DialogService;
}

// Options > Drives...: every drive letter in use, and the user's [Drives] mappings to add,
// change and remove. Each change is written to the settings file at once, in one replacement
// of the file, and is in force at once; only the removal of the drive that holds the program's
// own files waits for the program's end, so that its settings are still written there.
class TdrivesF : public QDialog {
    Q_OBJECT
  public:
    TdrivesF(app::DrivesDeps deps, platform::DialogService& dialogs, QWidget* parent = nullptr);

    // Fills the list anew and shows the dialog modally.
    void ask();
    void fill();

    void browseBClick();
    void addBClick();
    void changeBClick();
    void removeBClick();

    [[nodiscard]] const std::vector<app::DriveInUse>& inUse() const { return m_inUse; }
    // The letter of the selected row, 0 when none.
    [[nodiscard]] char selectedLetter() const;
    void selectLetter(char letter);
    void setLetter(char letter);
    void setFolderText(const std::string& folder);

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void rowChosen();
    void fillLetters();
    void letterChosen();
    [[nodiscard]] bool isUsed(char letter) const;
    // Whether a mapping that overlaps another drive is written all the same (the user says).
    [[nodiscard]] bool overlapAccepted(char letter, const std::string& folder, const char* verb);
    bool write(char letter, const std::optional<std::string>& folder);

    app::DrivesDeps m_deps;
    platform::DialogService& m_dialogs;
    std::vector<app::DriveInUse> m_inUse;
    // The drive of the program's own files, removed from the file and in force until the end.
    std::optional<app::DriveInUse> m_leaving;
    QTreeWidget* drivesLV;
    QComboBox* letterC;
    QLabel* letterHintL;
    QLineEdit* folderE;
    QPushButton* browseB;
    QPushButton* addB;
    QPushButton* changeB;
    QPushButton* removeB;
    QPushButton* closeB;
};
