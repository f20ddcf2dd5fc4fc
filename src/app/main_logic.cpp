/*
 * Holds the main window's behaviour apart from its widgets: start, command-line dispatch, menu
 * commands and closing, with the window reached through a port. FormCreate reads the settings and
 * must run before dispatch, which acts on them and tells the caller whether to show the window.
 * TSettings is the working copy, while m_settingsKnown is what the settings file is taken to hold;
 * a close writes the difference. closeMain runs the close sequence before ending the program,
 * endAtOnce skips it. Both set m_ended, which dispatch and browse check after calls that may have
 * ended the program.
 */
#include "main_logic.h"

#include "background_picture.h"
#include "custom_history.h"
#include "explorer_verbs.h"
#include "help_page.h"
#include "log_commands.h"
#include "option_rules.h"
#include "paste_prep.h"
#include "platform/dialog_service.h"
#include "platform/file_system.h"
#include "platform/profile.h"
#include "run/run_state.h"
#include "stored/project_file.h"
#include "stored/settings.h"
#include "stored/state_folder.h"
#include "toolkit/myfiletools.h"

#include <QImage>

namespace app {

// An Explorer switch reaches the settings file at once, not only at close: a copy or paste
// start in another instance reads it from there. Written, it is what this instance knows the
// file to hold: the close writes it again only if it changes once more.
void MainLogic::writeSwitch(const char* key, bool stored::Settings::*flag) {
    const bool on = TSettings.*flag;
    // On failure m_settingsKnown keeps the old value, so the difference remains and the close
    // tries the write again.
    if (!platform::succeeded(
            platform::writePrivateProfileString("Explorer", key, on ? "1" : "0", m_iniPath)))
        toolkit::errormsg(dialogs(), "Unable to write to " + m_iniPath);
    else
        m_settingsKnown.*flag = on;
}

MainLogic::MainLogic(MainDeps deps, MainWindowPort& port, TMYcustomhistory& editH,
                     TMYcustomhistory& runH)
    : m_deps(std::move(deps)), m_port(port), m_editH(editH), m_runH(runH), m_ccTXT(*m_deps.dialogs),
      m_logViewer(std::make_unique<LogViewer>(*m_deps.dialogs)), m_registry(m_deps.registryFile) {
    // The settings path is built from this folder, so the fallback to the program's own folder has
    // to come first.
    if (m_deps.stateFolder.empty())
        m_deps.stateFolder = stored::programDirOf(m_deps.programFile);
    m_iniPath = stored::settingsPathIn(m_deps.stateFolder, m_deps.programFile);
    m_ccTXT.Nm = RememberedSourceName;
    m_link.dialogs = m_deps.dialogs;
    m_link.showMain = [this] {
        // A run window may ask for the main window after the program has ended; the request is
        // then dropped.
        if (!m_ended)
            m_port.showMain();
    };
    m_link.hideMain = [this] { m_port.hideMain(); };
    m_link.closeMain = [this] { closeMain(); };
    m_link.helpContents = [this] { Contents1Click(); };
    m_link.viewLog = [this] { View1Click(); };
}

void MainLogic::FormCreate() {
    TSettings.programdir = m_deps.stateFolder;
    m_editH.programFolder = TSettings.programdir;
    m_runH.programFolder = TSettings.programdir;
    m_editH.loadhistory();
    m_runH.loadhistory();
    m_ccTXT.Loc.clear();
    m_ccTXT.init(TSettings.programdir);
    m_port.setExitShortcutEsc();
    if (const auto read = stored::readSettings(TSettings, m_deps.stateFolder, m_iniPath);
        !read.ok()) {
        // Going on with defaults would drop the allowed drive, and the close would write the
        // defaults over the file: the program refuses and leaves the file as it is.
        toolkit::errormsg(dialogs(),
                          stored::settingsReadErrorText(m_iniPath, read.error, read.kind) +
                              " The program ends without changing it.");
        // m_settingsRead is still false here, so even a later FormClose leaves the settings file
        // untouched; the exit code is 2.
        endAtOnce(2);
        return;
    }
    m_settingsRead = true;
    // The baseline for the close: settings that still equal it count as unchanged.
    m_settingsKnown = TSettings;
    applySettings();
    if (TSettings.explorerenabled)
        m_port.setVerbsMissing(
            ensureFileManagerActions(m_deps.places, m_deps.programHostPath, dialogs()));
}

void MainLogic::applySettings() {
    platform::setReadAheadSettings(stored::readAheadOf(TSettings));
    m_port.setChecked(MenuCheck::ExpEnable, TSettings.explorerenabled);
    m_port.setChecked(MenuCheck::Autoclose, TSettings.autoclose);
    m_port.setChecked(MenuCheck::Memsrc, TSettings.remembersource);
    m_port.setChecked(MenuCheck::Trash, TSettings.movetotrash);
    m_openDialogFolder = TSettings.projectlocation + "\\";
    const std::string picture = TSettings.backgroundpicture;
    if (picture.empty())
        return;
    // A picture that is missing or will not load is only told; its path stays in the settings, so
    // the next start tries it again.
    if (!platform::fileExists(picture)) {
        dialogs().plain("The file " + picture + " does not exist anymore! Probably moved." +
                        " Unable to load...");
        return;
    }
    QImage image;
    if (loadPicture(picture, image)) {
        m_port.showPicture(image);
        return;
    }
    toolkit::errormsg(dialogs(), "ERROR: unable to load the file. " + picture);
    dialogs().plain("Probably file type not supported! Never edit ini-file.");
    m_port.setStatus("Background picture not loaded!");
}

// Answers true when the main window is to be shown. Copy stores the folder and closes; paste
// counts only with the Explorer switch on, so with it off a paste start just shows the main
// window, as a start with no first argument does.
bool MainLogic::dispatch(const CommandLine& commandLine) {
    m_args = commandLine;
    runwide.pastemode = false;
    if (m_ended || commandLine.arg1.empty())
        return !m_ended;
    if (commandLine.arg2 == "copy") {
        // A folder no Windows path can name is never stored: a later paste would read the text
        // as another folder.
        if (commandLine.arg1Unnamed)
            toolkit::errormsg(dialogs(), unnamedFolderText(commandLine.arg1, false));
        else
            rememberSource(commandLine.arg1);
        closeMain();
        return false;
    }
    if (commandLine.arg2 == "paste" && TSettings.explorerenabled && commandLine.arg1Unnamed) {
        toolkit::errormsg(dialogs(), unnamedFolderText(commandLine.arg1, true));
        closeMain();
        return false;
    }
    if (commandLine.arg2 == "paste" && TSettings.explorerenabled) {
        runwide.pastemode = true;
        const bool completed = openexprunform();
        // openexprunform closes the program itself when the paste is given up, and then there is
        // nothing left to end here.
        if (m_ended)
            return false;
        if (TSettings.autoclose) {
            // A completed paste run closes the main window; anything else ends at once.
            if (completed)
                closeMain();
            else
                endAtOnce();
            return false;
        }
        runwide.pastemode = false;
    }
    return !m_ended;
}

void MainLogic::FormClose() {
    // The guard lets the sequence run once, however often closing is asked for, so an error box is
    // not repeated.
    if (m_closeSequenceRan)
        return;
    m_closeSequenceRan = true;
    // Settings that could not be read are never written back as defaults. Only what this
    // window changed is written: another instance may have changed other keys meanwhile (a paste
    // from a file manager starts one), and what it wrote stays.
    if (m_settingsRead) {
        if (platform::succeeded(
                stored::writeSettingsChanges(m_settingsKnown, TSettings, m_iniPath)))
            m_settingsKnown = TSettings;
        else
            toolkit::errormsg(dialogs(), "Unable to write to " + m_iniPath);
    }
    // A copy start has just stored the folder for a later paste, so its own close must not empty
    // it, even with Remember source off.
    if (!TSettings.remembersource && m_args.arg2 != "copy")
        m_ccTXT.emptyfile();
}

void MainLogic::closeMain() {
    if (m_ended)
        return;
    // The settings are saved before the port is told to quit. Once m_ended is set, later calls of
    // closeMain and endAtOnce do nothing, so the first exit code stands.
    FormClose();
    m_ended = true;
    m_exitCode = 0;
    m_port.quitProgram(0);
}

// Does not run FormClose: changed settings are not saved here, and the remembered source stays for
// another paste even with Remember source off.
void MainLogic::endAtOnce(int code) {
    if (m_ended)
        return;
    m_ended = true;
    m_exitCode = code;
    m_port.quitProgram(code);
}

void MainLogic::rememberSource(const std::string& folder) {
    // One replacement, not an emptying and an append: a full disk in between would lose the
    // folder remembered before.
    m_ccTXT.writeonly(folder);
}

// True only when the run opener reports a completed run. GiveUp has closed the program by the time
// false comes back; Return leaves it running, and dispatch then ends it at once if Autoclose is
// on.
bool MainLogic::openexprunform() {
    const PastePlan plan = preparePaste(m_ccTXT.readline(), m_args.arg1, dialogs());
    switch (plan.outcome) {
    case PastePlan::Outcome::GiveUp:
        closeMain();
        return false;
    case PastePlan::Outcome::Return:
        return false;
    case PastePlan::Outcome::Run:
        break;
    }
    if (!m_deps.openpasterun)
        return false;
    return m_deps.openpasterun(m_link, plan.source, plan.target);
}

void MainLogic::openProject(bool forEdit, const std::string& file) {
    // Either opener may be unset, and the request is then passed over in silence.
    if (forEdit) {
        if (m_deps.openprojedit)
            m_deps.openprojedit(file);
    } else if (m_deps.openrunform) {
        m_deps.openrunform(m_link, file);
    }
}

void MainLogic::openrunform(const std::string& file) {
    openProject(false, file);
}

void MainLogic::New1Click() {
    openProject(true, {});
}

void MainLogic::browse(bool forEdit) {
    const auto file =
        dialogs().openFile(forEdit ? "Select VEK-file to edit" : "Select VEK-file to run",
                           ProjectFilter, m_openDialogFolder);
    if (!file)
        return;
    // The file is checked before it is opened or remembered, so a wrong choice here does not reach
    // the histories.
    stored::ProjectFile project;
    if (!platform::succeeded(stored::ProjectFile::read(*file, project))) {
        toolkit::errormsg(dialogs(), "Cannot open file " + *file);
        return;
    }
    if (!project.isProject()) {
        dialogs().plain("Invalid vek-project!");
        return;
    }
    openProject(forEdit, *file);
    // Opening may end the program; otherwise the file goes into both histories, so a project
    // picked for editing is listed for running too.
    if (m_ended)
        return;
    m_editH.additem(*file);
    m_runH.additem(*file);
}

void MainLogic::editbrowseClick() {
    browse(true);
}
void MainLogic::runbrowseClick() {
    browse(false);
}

void MainLogic::MYeditHitemclicked(const std::string& text) {
    // Unlike in browse, the entry is added before the project opens, and its file is not checked
    // here.
    m_editH.additem(text);
    m_runH.additem(text);
    openProject(true, text);
}

void MainLogic::MYrunHitemclicked(const std::string& text) {
    m_editH.additem(text);
    m_runH.additem(text);
    openProject(false, text);
}

void MainLogic::ExpEnableMIClick() {
    // The flag turns first, since the steps below read its new value. A registry problem skips
    // only the registry part: the file-manager actions are still switched and the setting is still
    // written.
    TSettings.explorerenabled = !TSettings.explorerenabled;
    m_port.setChecked(MenuCheck::ExpEnable, TSettings.explorerenabled);
    const StatusFn status = [this](const std::string& text) { m_port.setStatus(text); };
    if (const std::string problem = m_registry.problem(); !problem.empty())
        toolkit::errormsg(dialogs(), problem + " The file is left as it is.");
    else if (TSettings.explorerenabled)
        // The command lines start the program itself, wherever its files are kept.
        registerVerbs(m_registry, stored::programDirOf(m_deps.programFile), dialogs(), status);
    else
        unregisterVerbs(m_registry, dialogs(), status);
    m_port.setVerbsMissing(switchFileManagerActions(TSettings.explorerenabled, m_deps.places,
                                                    m_deps.programHostPath, dialogs()));
    writeSwitch("Enable", &stored::Settings::explorerenabled);
}

void MainLogic::AutocloseMIClick() {
    TSettings.autoclose = !TSettings.autoclose;
    m_port.setChecked(MenuCheck::Autoclose, TSettings.autoclose);
    m_port.setStatus(TSettings.autoclose ? "Auto close enabled" : "Auto close disabled");
    // writeSwitch reads the flag from TSettings, so it has to follow the change.
    writeSwitch("Autoclose", &stored::Settings::autoclose);
}

void MainLogic::memsrcMIClick() {
    TSettings.remembersource = !TSettings.remembersource;
    m_port.setChecked(MenuCheck::Memsrc, TSettings.remembersource);
    m_port.setStatus(TSettings.remembersource ? "Remember source enabled"
                                              : "Remember source disabled");
    writeSwitch("Remember source", &stored::Settings::remembersource);
}

// An option of the cleaning: held in memory and written with the other settings at close.
void MainLogic::trashMIClick() {
    // toggleMoveToTrash changes the setting as well as giving the text, so the check mark is set
    // after it.
    m_port.setStatus(toggleMoveToTrash(TSettings));
    m_port.setChecked(MenuCheck::Trash, TSettings.movetotrash);
}

std::string MainLogic::logStatusText() const {
    return "Log file: " + stored::runLogPath(TSettings.loglocation) + "...";
}

void MainLogic::View1Click() {
    m_logViewer->view(TSettings.loglocation);
}
void MainLogic::Empty1Click() {
    emptyLog(TSettings.loglocation, dialogs());
}
void MainLogic::Croplastrun1Click() {
    cropLog(TSettings.loglocation, dialogs());
}

// The page beside the program file itself, even where the program's files are kept elsewhere.
void MainLogic::Contents1Click() {
    toolkit::shellopen(dialogs(), helpPagePath(m_deps.programFile));
}

void MainLogic::textversionClick() {
    dialogs().plain(
        "All the basic info is also available in txt-files (included in zip-package) which you can "
        "open with simple programs like Notepad.");
}

void MainLogic::Website1Click() {
    if (TSettings.website.empty())
        Contents1Click();
    else
        toolkit::shellopen(dialogs(), TSettings.website);
}

void MainLogic::chooseImage() {
    const auto file = dialogs().openFile("", PictureFilter, "");
    if (!file) {
        m_port.setStatus("No image selected!");
        return;
    }
    QImage image;
    if (loadPicture(*file, image)) {
        m_port.showPicture(image);
        // The path is stored only after the picture has loaded, so a failed choice keeps the
        // earlier one. It reaches the settings file at close.
        TSettings.backgroundpicture = *file;
        return;
    }
    toolkit::errormsg(dialogs(), "ERROR: unable to load the file. " + *file);
    dialogs().plain("Probably file type not supported! Never edit ini-file");
    m_port.setStatus("Picture neither loaded nor saved to ini-file!");
}

void MainLogic::removeImage() {
    m_port.clearPicture();
    TSettings.backgroundpicture.clear();
}

void MainLogic::setProjectLocation(const std::string& folder) {
    TSettings.projectlocation = folder;
    // browse starts its file dialog here, so a new location counts at once; the backslash matches
    // what applySettings builds.
    m_openDialogFolder = folder + "\\";
}

} // namespace app
