/*
 * Declares the main window, which is both a Qt window and the port through which MainLogic drives
 * it. Calls run in two directions: menu handlers go from the window into the logic, and the port
 * overrides come back from the logic. The accessors expose the logic, histories and dialogs the
 * window holds, and are usable once the constructor has finished.
 */
#pragma once
#include "main_logic.h"

#include <QMainWindow>

#include <memory>

class QAction;
class QLabel;
class QMenu;
class QStatusBar;
class TAboutBox;
class TalloweddestdriveF;
class TdrivesF;
class TMYcustomhistory;
class TVekLocxxxF;

// The main window: a background picture, a status bar and the menu through which everything
// is reached. Its handlers call MainLogic and the option dialogs; the window holds no file code.
class TMainF : public QMainWindow, public app::MainWindowPort {
    Q_OBJECT
  public:
    explicit TMainF(app::MainDeps deps, QWidget* parent = nullptr);
    ~TMainF() override;

    [[nodiscard]] app::MainLogic& logic() { return *m_logic; }
    [[nodiscard]] bool dispatch(const app::CommandLine& commandLine) {
        return m_logic->dispatch(commandLine);
    }

    [[nodiscard]] TMYcustomhistory& MYeditH() { return *m_editH; }
    [[nodiscard]] TMYcustomhistory& MYrunH() { return *m_runH; }
    [[nodiscard]] TVekLocxxxF& VekLocxxxF() { return *m_locationChooser; }
    [[nodiscard]] TalloweddestdriveF& alloweddestdriveF() { return *m_allowedDrive; }
    [[nodiscard]] TdrivesF& drivesF() { return *m_drives; }
    [[nodiscard]] std::string statusText() const;
    [[nodiscard]] bool hasPicture() const;

    // Opens the project editor modally (empty path: a new project); returns when it closed.
    void openprojedit(const std::string& path);

    void Defdest1Click();
    void defdestdriveMClick();
    void drivesMIClick();
    void LocationProjects1Click();
    void Locationofreportfile1Click();
    void About1Click();

    // MainWindowPort
    void setStatus(const std::string& text) override;
    void setChecked(app::MenuCheck item, bool checked) override;
    void setExitShortcutEsc() override;
    void showPicture(const QImage& picture) override;
    void clearPicture() override;
    void showMain() override;
    void hideMain() override;
    void setVerbsMissing(const std::vector<std::string>& managers) override;
    void quitProgram(int code) override;

  protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;

  private:
    void buildMenu();
    // Returns the new action so that entries whose mark, caption or shortcut changes later can be
    // kept in a member.
    QAction* item(QMenu* menu, const char* name, const char* caption, const QKeySequence& shortcut,
                  std::function<void()> handler);
    QMenu* topMenu(const char* name, const char* caption, std::function<std::string()> statusText);
    void updatePicture();
    void setNormalSize();

    // Size when not maximised. The width is a starting value that grows to fit the menu; the
    // height can only shrink, to fit the screen.
    static constexpr int NormalWidth = 800;
    static constexpr int NormalHeight = 560;

    // The raw pointers here are owned through Qt's parent tree, so they are not deleted by hand.
    QLabel* BackI = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QMenu* EditMI = nullptr;
    QMenu* RunMI = nullptr;
    QAction* ExitMI = nullptr;
    QAction* ExpEnableMI = nullptr;
    QAction* AutocloseMI = nullptr;
    QAction* memsrcMI = nullptr;
    QAction* trashMI = nullptr;
    // Kept beside the label's pixmap so that hasPicture and updatePicture can work from it.
    QImage m_picture;
    TMYcustomhistory* m_editH = nullptr;
    TMYcustomhistory* m_runH = nullptr;
    // Refers to the window and both histories, so it must be gone before they are.
    std::unique_ptr<app::MainLogic> m_logic;
    TVekLocxxxF* m_locationChooser = nullptr;
    TalloweddestdriveF* m_allowedDrive = nullptr;
    TdrivesF* m_drives = nullptr;
    TAboutBox* m_about = nullptr;
    // Set by the first showMain, the one that maximises.
    bool m_shownOnce = false;
};
