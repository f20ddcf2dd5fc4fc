#pragma once
#include <QDialog>

#include <string>

class QLabel;
class QLineEdit;
class QPushButton;
class TDirectoryListBox;
class TDriveComboBox;

namespace platform {
class DialogService;
}

// The location chooser: a drive box, the folders of the current drive and an edit with the
// resulting location. Created once and reused, so its lists keep where the user left them.
// After an OK close, resultL holds the accepted location (empty: none).
class TVekLocxxxF : public QDialog {
    Q_OBJECT
  public:
    explicit TVekLocxxxF(platform::DialogService& dialogs, QWidget* parent = nullptr);

    void setLocationText(const std::string& text);
    [[nodiscard]] std::string result() const;
    // The folder the list shows (a drive root with its backslash).
    [[nodiscard]] std::string listFolder() const;
    // Moves the folder list, as a click in it or a drive chosen in the box does.
    void changeFolder(const std::string& folder);

    // Asks for a location: sets caption and edit, shows the dialog; the accepted location or
    // nothing (cancelled, or OK with an empty edit).
    std::string askLocation(const std::string& caption, const std::string& preset);

    void SavelocBClick();
    void CancelBClick();

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void DirectoryListBox1Change();

    platform::DialogService& m_dialogs;
    TDriveComboBox* DriveComboBox1;
    TDirectoryListBox* DirectoryListBox1;
    QLabel* Label2;
    QLineEdit* locxxxE;
    QLabel* resultL;
    QPushButton* SavelocB;
    QPushButton* CancelB;
};
