#pragma once
#include "editor_logic.h"
#include "editor_view.h"
#include "selection_checks.h"

#include <QDialog>

#include <memory>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QAction;
class QPushButton;
class QStatusBar;
class QToolButton;
class QWidget;
class TDirectoryListBoxHV;
class TDriveComboBox;
class TFileListBox;
class TFilterComboBox;

// The project editor window: the source area (drive box, folder tree with the hidden directory
// list behind it, filter and file list, the item to add and the item list) and the destination
// area (drive, kind, name, the checks and the buttons). Its handlers hand every event to
// EditorLogic and SelectionChecks; it holds no file code.
class TprojecteditF : public QDialog, public editor::EditorView {
    Q_OBJECT
  public:
    explicit TprojecteditF(const editor::EditorDeps& deps, QWidget* parent = nullptr);
    ~TprojecteditF() override;

    [[nodiscard]] editor::EditorLogic& logic() { return *m_logic; }
    [[nodiscard]] editor::SelectionChecks& checks() { return *m_checks; }
    [[nodiscard]] editor::FolderTreePort& ST1() { return *m_tree; }
    [[nodiscard]] TDirectoryListBoxHV& dlb1() { return *m_dlb1; }
    [[nodiscard]] TFileListBox& FileListBox1() { return *m_fileList; }
    [[nodiscard]] QMenu& PM1() { return *m_pm1; }
    [[nodiscard]] std::string caption() const;
    [[nodiscard]] std::string statusText() const;

    // EditorView
    [[nodiscard]] std::string text(editor::Field field) const override;
    void setText(editor::Field field, const std::string& text) override;
    void focusField(editor::Field field) override;
    [[nodiscard]] int itemCount() const override;
    [[nodiscard]] std::string itemAt(int index) const override;
    void appendItem(const std::string& text) override;
    void deleteItem(int index) override;
    [[nodiscard]] int selectedItem() const override;
    [[nodiscard]] std::string checkText(editor::CheckLabel label) const override;
    void setCheckText(editor::CheckLabel label, const std::string& text) override;
    void setStatus(const std::string& text) override;
    void showCheckRunning(std::optional<editor::CheckButton> running) override;
    void setCaption(const std::string& text) override;
    void closeEditor(bool ok) override;
    [[nodiscard]] bool isMinimised() const override;
    [[nodiscard]] std::string dlbDirectory() const override;
    [[nodiscard]] platform::WinError setDlbDirectory(const std::string& folder) override;
    [[nodiscard]] platform::WinError dlbListingError() const override;
    void setFileFilter(const std::string& filter) override;
    [[nodiscard]] std::string selectedFile() const override;

    void done(int result) override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    // A menu or a drop-down list is open (it gets Esc before the window does).
    [[nodiscard]] static bool popupOpen();
    QWidget* buildSourceArea();
    QWidget* buildDestinationArea();
    void connectHandlers();
    QLabel* label(const char* name, const char* text, QWidget* parent);
    QPushButton* button(const char* name, const char* caption, const char* accessible,
                        QWidget* parent);
    QLabel* checkLabel(editor::CheckLabel which) const;
    // Esc: stops a running check, else closes an editor (unless a pop-up takes it).
    void escapePressed();

    editor::EditorDeps m_deps;
    std::unique_ptr<editor::FolderTreePort> m_tree;
    std::unique_ptr<editor::EditorLogic> m_logic;
    std::unique_ptr<editor::SelectionChecks> m_checks;
    bool m_shownOnce = false;
    // The Esc press seen last, and whether a menu or drop-down list was open when it came.
    struct Escape {
        const QKeyEvent* event = nullptr;
        quint64 time = 0;
        bool forPopup = false;
    } m_escape;

    QWidget* Panel1 = nullptr;
    QLabel* sourceL = nullptr;
    TDriveComboBox* DriveComboBox1 = nullptr;
    TDirectoryListBoxHV* m_dlb1 = nullptr;
    QLabel* filefilterL = nullptr;
    QComboBox* filterCB = nullptr;
    TFilterComboBox* FilterComboBox1 = nullptr;
    TFileListBox* m_fileList = nullptr;
    QLineEdit* AddfnE = nullptr;
    QPushButton* AddfnB = nullptr;
    QPushButton* Delete = nullptr;
    QListWidget* fdlistLB = nullptr;
    QWidget* Panel2 = nullptr;
    QLabel* destL = nullptr;
    QComboBox* destdriveC = nullptr;
    QComboBox* destkindC = nullptr;
    QLineEdit* projnameE = nullptr;
    QPushButton* SaveprojB = nullptr;
    QPushButton* canceleditB = nullptr;
    QPushButton* RunB = nullptr;
    QToolButton* HelpB = nullptr;
    QLabel* selsizeL = nullptr;
    QLabel* DirCountL = nullptr;
    QLabel* actfreesizeL = nullptr;
    QPushButton* checkselsizeB = nullptr;
    QPushButton* CheckDirCountB = nullptr;
    QPushButton* CheckactfreesizeB = nullptr;
    QPushButton* CheckAllB = nullptr;
    // Each check button with its caption and accessible name, and the name it has while its
    // check runs and it reads Stop.
    struct CheckButtonNames {
        editor::CheckButton which;
        QPushButton* button;
        QString caption;
        QString accessible;
        QString stopAccessible;
    };
    std::vector<CheckButtonNames> m_checkButtons;
    QStatusBar* StatusBar1 = nullptr;
    QMenu* m_pm1 = nullptr;
    QAction* Createfolder1 = nullptr;
    QAction* Removefolder1 = nullptr;
};
