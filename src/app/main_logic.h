#pragma once
#include "command_line.h"
#include "desktop/file_manager_actions.h"
#include "drives_rules.h"
#include "editor/folder_tree_port.h"
#include "log_viewer.h"
#include "platform/registry_store.h"
#include "run/run_loader.h"
#include "stored/mytxt.h"
#include "stored/settings.h"
#include "stored/state_folder.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QImage;
class TMYcustomhistory;
class TprojecteditF;

namespace platform {
class DialogService;
}

namespace app {

inline constexpr const char* ProjectFilter = "Vekador projects (*.vek)|*.vek|All|*.*";
inline constexpr const char* RememberedSourceName = "copiedfolder.tmp";

enum class MenuCheck { ExpEnable, Autoclose, Memsrc, Trash };

// What the main window's logic needs from the window.
class MainWindowPort {
  public:
    virtual ~MainWindowPort() = default;
    virtual void setStatus(const std::string& text) = 0;
    virtual void setChecked(MenuCheck item, bool checked) = 0;
    virtual void setExitShortcutEsc() = 0;
    virtual void showPicture(const QImage& picture) = 0;
    virtual void clearPicture() = 0;
    virtual void showMain() = 0;
    virtual void hideMain() = 0;
    // The file managers that lack the folder verbs although they are switched on (empty: none);
    // the Enable item says so beside its check mark.
    virtual void setVerbsMissing(const std::vector<std::string>& managers) { (void)managers; }
    // The program ends with code: the window goes and every running event loop is left.
    virtual void quitProgram(int code) = 0;
};

// What the logic is given: the program's place, where the verbs are stored, and the windows it
// opens (the run window and the project editor).
struct MainDeps {
    platform::DialogService* dialogs = nullptr;
    std::string programFile;     // Windows path of the program file
    std::string programHostPath; // its host path, for the file-manager actions
    // Windows path of the folder that keeps the program's files (settings, histories, the
    // remembered folder); empty: the program's own folder.
    std::string stateFolder;
    std::string registryFile = stored::registryHostFile();
    desktop::FileManagerPlaces places = desktop::FileManagerPlaces::fromEnvironment();
    std::function<void(run::MainWindowLink&, const std::string&)> openrunform;
    std::function<bool(run::MainWindowLink&, const std::string& source, const std::string& target)>
        openpasterun;
    // The project editor; when empty, the main window opens its own (TMainF::openprojedit).
    std::function<void(const std::string& file)> openprojedit; // empty file: a new project
    // The editor's folder tree (ST1); when empty, the shell tree on this host's namespace.
    editor::FolderTreeFactory folderTree;
    // Options > Drives...: the settings file's [Drives] section and the running drive map. An
    // empty settingsHostPath is the settings file's host path through the drive map.
    DrivesDeps drives;
    // Called with the filled editor right before it is shown (tests drive it here).
    std::function<void(TprojecteditF&)> editorBeforeShow;
};

// The main window's logic: start-up, command-line dispatch, close sequence and the commands of
// the menu that need no dialog window of their own. Settings live in TSettings.
class MainLogic {
  public:
    MainLogic(MainDeps deps, MainWindowPort& port, TMYcustomhistory& editH, TMYcustomhistory& runH);

    // The start-up steps of the window's creation.
    void FormCreate();
    // Looks at the command line; answers whether the event loop is to run.
    [[nodiscard]] bool dispatch(const CommandLine& commandLine);

    // Close of the main window: the close sequence (once), then the program ends.
    void closeMain();
    // Ends the program at once, without the close sequence.
    void endAtOnce(int code = 0);
    [[nodiscard]] bool ended() const { return m_ended; }
    [[nodiscard]] int exitCode() const { return m_exitCode; }

    // The run loader with the main window's link: a project file into a new run window.
    void openrunform(const std::string& file);
    [[nodiscard]] const MainDeps& deps() const { return m_deps; }

    void New1Click();
    void editbrowseClick();
    void runbrowseClick();
    void MYeditHitemclicked(const std::string& text);
    void MYrunHitemclicked(const std::string& text);
    void ExpEnableMIClick();
    void AutocloseMIClick();
    void memsrcMIClick();
    void trashMIClick();
    void View1Click();
    void Empty1Click();
    void Croplastrun1Click();
    void Contents1Click();
    void textversionClick();
    void Website1Click();
    void chooseImage();
    void removeImage();

    void setProjectLocation(const std::string& folder);
    [[nodiscard]] const std::string& openDialogFolder() const { return m_openDialogFolder; }
    [[nodiscard]] std::string logStatusText() const;
    [[nodiscard]] const std::string& iniPath() const { return m_iniPath; }
    [[nodiscard]] stored::TMytxt& ccTXT() { return m_ccTXT; }
    [[nodiscard]] run::MainWindowLink& link() { return m_link; }
    [[nodiscard]] platform::DialogService& dialogs() { return *m_deps.dialogs; }
    [[nodiscard]] LogViewer& logViewer() { return *m_logViewer; }

    // Copy start: the remembered-source file then holds exactly the folder.
    void rememberSource(const std::string& folder);
    // Paste preparation and the paste run; answers whether a run completed.
    bool openexprunform();

  private:
    void FormClose();
    void applySettings();
    void writeSwitch(const char* key, bool stored::Settings::*flag);
    void browse(bool forEdit);
    void openProject(bool forEdit, const std::string& file);

    MainDeps m_deps;
    MainWindowPort& m_port;
    TMYcustomhistory& m_editH;
    TMYcustomhistory& m_runH;
    stored::TMytxt m_ccTXT;
    std::unique_ptr<LogViewer> m_logViewer;
    platform::RegistryStore m_registry;
    run::MainWindowLink m_link;
    CommandLine m_args;
    std::string m_iniPath;
    std::string m_openDialogFolder;
    bool m_closeSequenceRan = false;
    bool m_ended = false;
    bool m_settingsRead = false; // the settings file was read: the close may write it
    // The settings as this instance last read or wrote them: the close writes what differs.
    stored::Settings m_settingsKnown;
    int m_exitCode = 0;
};

} // namespace app
