#pragma once
#include "drives_rules.h"

#include <QDialog>

#include <functional>
#include <map>
#include <string>
#include <vector>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace platform {
class DialogService;
}

// Options > Drives...: every drive letter in use, and the user's [Drives] mappings to add,
// change and remove. Each change is written to the settings file at once, in one replacement
// of the file, and is in force at once.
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
    void fillFreeLetters();
    bool write(char letter, const std::optional<std::string>& folder);

    app::DrivesDeps m_deps;
    platform::DialogService& m_dialogs;
    std::vector<app::DriveInUse> m_inUse;
    QTreeWidget* drivesLV;
    QComboBox* letterC;
    QLineEdit* folderE;
    QPushButton* browseB;
    QPushButton* addB;
    QPushButton* changeB;
    QPushButton* removeB;
    QPushButton* closeB;
};
