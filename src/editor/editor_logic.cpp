#include "editor_logic.h"

#include "platform/ascii_text.h"
#include "platform/dialog_service.h"
#include "platform/file_system.h"
#include "run/run_state.h"
#include "stored/project_file.h"
#include "stored/settings.h"
#include "toolkit/myfiletools.h"

namespace editor {

bool projectsaved = false;

EditorLogic::EditorLogic(const EditorDeps& deps, EditorView& view, FolderTreePort& tree)
    : m_deps(deps), m_dialogs(*deps.dialogs), m_view(view), m_tree(tree) {}

// ---- window behaviour -----------------------------------------------------------------------

void EditorLogic::FormCreate() {
    runwide.editoropen = true;
}

void EditorLogic::FormResize() {
    if (m_view.isMinimised()) {
        if (m_deps.showMain)
            m_deps.showMain();
    } else if (m_deps.hideMain) {
        m_deps.hideMain();
    }
}

void EditorLogic::FormClose() {
    if (m_closed)
        return;
    m_closed = true;
    runwide.editoropen = false;
    if (m_deps.showMain)
        m_deps.showMain();
}

void EditorLogic::newProject() {
    m_view.setCaption("Project editor: <New Project>");
}

void EditorLogic::loadProject(const std::string& path, const stored::ProjectFile& project) {
    const std::string name = toolkit::namenoext(path);
    m_view.setCaption("Project editor: " + name);
    m_view.setText(Field::projnameE, name);
    m_view.setText(Field::destdriveC, project.destdrive());
    m_view.setText(Field::destkindC, project.destkind());
    for (const auto& item : project.items())
        m_view.appendItem(item);
}

// ---- choosing the item to add ---------------------------------------------------------------

void EditorLogic::DriveComboBox1Change(char letter) {
    const std::string root = std::string(1, letter) + ":\\";
    // A drive whose folder is missing cannot be shown: the user is told so, not left guessing,
    // and the tree stays where it was.
    if (const auto a = platform::getFileAttributes(root); !a.isDirectory()) {
        showDirectoryError(root, a.exists() ? platform::WinError::DirectoryInvalid : a.error);
        return;
    }
    m_tree.setPath(root);
}

// The item to add always shows the tree's selection, or nothing: never a folder the tree has
// left, whatever the hidden list could or could not follow. When the tree has a folder selected
// and the item to add stays empty, a box says why.
void EditorLogic::ST1Change() {
    const std::string path = m_tree.Path();
    if (path.empty()) {
        m_view.setText(Field::AddfnE, {});
        // A folder whose path is too long for Windows has none in the tree; a virtual folder
        // (My Computer) or no selection at all has none to give.
        if (const std::string whole = m_tree.wholePath(); !whole.empty())
            toolkit::errormsg(m_dialogs, "Cannot use " + whole +
                                             " as the item to add: its path has " +
                                             std::to_string(whole.size()) +
                                             " characters, more than the 260 a Windows path "
                                             "may have.");
        return;
    }
    if (path == m_view.dlbDirectory()) {
        dlb1Change();
        return;
    }
    if (const auto e = m_view.setDlbDirectory(path); !platform::succeeded(e)) {
        m_view.setText(Field::AddfnE, {});
        showDirectoryError(path, e);
    }
}

void EditorLogic::showDirectoryError(const std::string& folder, platform::WinError error) {
    // The folder and the reason in words; the number as the form library gave it ("I/O error
    // 21": no medium), which the drive box's hint names.
    toolkit::errormsg(m_dialogs, "Cannot open " + folder + ": " + platform::winErrorText(error) +
                                     " (I/O error " + std::to_string(static_cast<unsigned>(error)) +
                                     ")");
}

void EditorLogic::dlb1Change() {
    std::string folder = m_view.dlbDirectory();
    // A folder that opens but whose folders cannot be listed (a kernel folder, a damaged disk)
    // would be walked by no run: it is not offered.
    if (const auto e = m_view.dlbListingError(); !platform::succeeded(e)) {
        m_view.setText(Field::AddfnE, {});
        toolkit::errormsg(m_dialogs, "Cannot list the folders in " + folder + ": " +
                                         platform::winErrorText(e) +
                                         " It cannot be the item to add.");
        return;
    }
    toolkit::stripbackslash(folder);
    m_view.setText(Field::AddfnE, folder);
}

void EditorLogic::dlb1DblClick() {
    dlb1Change();
}

void EditorLogic::filterCBChange() {
    m_view.setFileFilter("custom files|" + m_view.text(Field::filterCB));
}

void EditorLogic::FileListBox1DblClick() {
    const std::string file = m_view.selectedFile();
    if (!file.empty())
        toolkit::shellopen(m_dialogs, file);
}

// ---- the item list --------------------------------------------------------------------------

void EditorLogic::AddfnBClick() {
    const std::string n = m_view.text(Field::AddfnE);
    if (n.empty()) {
        m_dialogs.plain("Select an item to add first by double-clicking a folder!");
        return;
    }
    for (int i = 0; i < m_view.itemCount(); ++i) {
        if (platform::equalAZ(n, m_view.itemAt(i))) {
            toolkit::errormsg(m_dialogs, "Forbidden to add it twice in list! It makes no sense.");
            return;
        }
    }
    // Both nesting tests are plain substring tests, case-sensitive, from the last entry back.
    for (int i = m_view.itemCount() - 1; i >= 0; --i) {
        const std::string entry = m_view.itemAt(i);
        if (n.find(entry) == std::string::npos)
            continue;
        if (!m_dialogs.askYesNo(platform::MsgKind::Warning,
                                n + " is a part of already listed " + entry +
                                    ". So the item is infact already added. Nesting makes no "
                                    "sense. Add anyway??"))
            return;
    }
    for (int i = m_view.itemCount() - 1; i >= 0; --i) {
        const std::string entry = m_view.itemAt(i);
        if (entry.find(n) == std::string::npos)
            continue;
        if (m_dialogs.askYesNo(platform::MsgKind::Warning,
                               "Already listed " + entry + " is a part of " + n +
                                   ". Nesting makes no sense! Remove " + entry + " from list??"))
            m_view.deleteItem(i);
    }
    m_view.appendItem(n);
}

void EditorLogic::DeleteClick() {
    const int selected = m_view.selectedItem();
    if (selected >= 0 && selected < m_view.itemCount())
        m_view.deleteItem(selected);
}

// ---- saving ---------------------------------------------------------------------------------

std::string EditorLogic::projectPath() const {
    return TSettings.projectlocation + "\\" + m_view.text(Field::projnameE) + ".vek";
}

void EditorLogic::Saveproj() {
    projectsaved = true;
    if (m_view.text(Field::destdriveC).empty() || m_view.itemCount() == 0 ||
        m_view.text(Field::projnameE).empty()) {
        toolkit::warnmsg(m_dialogs, "Form not completed, ... not saved");
        // The box names no field: the first one left empty gets the focus.
        m_view.focusField(m_view.text(Field::destdriveC).empty() ? Field::destdriveC
                          : m_view.itemCount() == 0              ? Field::AddfnE
                                                                 : Field::projnameE);
        projectsaved = false;
        return;
    }
    if (TSettings.projectlocation.empty()) {
        m_dialogs.plain(
            "Please specify first a location for your project files using OPTIONS in main menu");
        projectsaved = false;
        return;
    }
    const std::string path = projectPath();
    if (platform::fileExists(path) &&
        !m_dialogs.askYesNo(platform::MsgKind::Warning, path + " already exists! Overwrite??")) {
        projectsaved = false;
        return;
    }
    std::vector<std::string> items;
    for (int i = 0; i < m_view.itemCount(); ++i)
        items.push_back(m_view.itemAt(i));
    const std::string bytes = stored::ProjectFile::compose(m_view.text(Field::destdriveC),
                                                           m_view.text(Field::destkindC), items);
    // Written beside the old file and renamed over it: a failure leaves the old project whole.
    if (const auto e = platform::replaceFileAtomically(path, bytes); !platform::succeeded(e)) {
        toolkit::errormsg(m_dialogs, platform::winErrorText(e));
        projectsaved = false;
        return;
    }
    if (m_deps.addToHistories)
        m_deps.addToHistories(path);
}

void EditorLogic::SaveprojBClick() {
    Saveproj();
    if (projectsaved)
        m_view.closeEditor(true);
}

void EditorLogic::RunBClick() {
    projectsaved = true;
    Saveproj();
    if (!projectsaved)
        return;
    const std::string path = projectPath();
    if (m_deps.openrunform)
        m_deps.openrunform(path);
    m_view.closeEditor(true);
}

void EditorLogic::canceleditBClick() {
    m_view.closeEditor(false);
}

void EditorLogic::FormKeyPress(char key) {
    if (key == 27)
        canceleditBClick();
}

// ---- status hints ---------------------------------------------------------------------------

void EditorLogic::DriveComboBox1Enter() {
    m_view.setStatus(
        "If you get error: \"I/O error 21\" then you probably forgot to insert a disk");
}

void EditorLogic::DriveComboBox1Exit() {
    m_view.setStatus({});
}

void EditorLogic::destdriveCEnter() {
    m_view.setStatus("Default destination is actually \"" + TSettings.defaultdest + "\"");
}

void EditorLogic::destdriveCExit() {
    m_view.setStatus({});
}

void EditorLogic::projnameEChange() {
    m_view.setStatus("Project will be saved as " + projectPath());
}

// ---- folder commands ------------------------------------------------------------------------

void EditorLogic::Createfolder1Click() {
    // A node without a file-system path, or no node at all (its folder or one above it went),
    // names no folder to create in ("\\x" would land on the current drive's root).
    const std::string selected = m_tree.Path();
    if (selected.empty()) {
        toolkit::errormsg(m_dialogs, "Could not create folder: no folder is selected in the tree. "
                                     "Select the folder to create it in first.");
        return;
    }
    // Nor does a selected folder that another program has renamed or removed since the tree
    // last looked: making the missing levels would bring it back under its old name.
    const auto gone = [&] {
        if (platform::folderExists(selected))
            return false;
        toolkit::errormsg(m_dialogs, "Could not create folder: " + selected +
                                         " is no longer there (renamed or removed by another "
                                         "program?).");
        return true;
    };
    if (gone())
        return;
    const std::string answer =
        m_dialogs.inputBox("Create folder", "Give name of new folder", "").value_or("");
    if (gone())
        return;
    const std::string folder = selected + "\\" + answer;
    if (!toolkit::makefolderpath(folder))
        toolkit::errormsg(m_dialogs, "Could not create folder " + folder + ": " +
                                         whyNotMade(selected, folder));
}

// Why makefolderpath did not make folder below the selected folder: what the system answers
// for the first level that is missing.
std::string EditorLogic::whyNotMade(const std::string& selected, const std::string& folder) {
    std::string level = folder;
    toolkit::stripbackslash(level);
    while (level.size() > selected.size() && !platform::folderExists(toolkit::parentdir(level)))
        level = toolkit::parentdir(level);
    if (platform::getFileAttributes(level).exists())
        return level + " is a file.";
    // The system's reason, from the level asked for once more.
    const platform::WinError e = platform::createFolder(level);
    return platform::succeeded(e) ? std::string("it was made only in part; try again.")
                                  : platform::winErrorText(e);
}

void EditorLogic::Removefolder1Click() {
    if (m_tree.Path().empty()) {
        toolkit::errormsg(m_dialogs, "Not removed: no folder is selected in the tree.");
        return;
    }
    m_tree.setUpdAutoThread(false);
    const std::string before = m_tree.Path();
    std::string folder = before;
    toolkit::stripbackslash(folder);
    const std::string parent = toolkit::parentdir(folder);
    m_tree.setPath(parent);
    m_tree.setReadOnly(false);
    // A drive root ("C:" once stripped, which Windows reads as the drive's current folder) and a
    // node without a path are never handed to the removal.
    const bool removable = folder.find('\\') != std::string::npos;
    if (removable && toolkit::removefolder(folder)) {
        m_tree.RefreshTree();
        m_tree.setPath(parent);
    } else {
        toolkit::errormsg(m_dialogs, "Not removed. Probably not empty");
        m_tree.setPath(before);
    }
    m_tree.setReadOnly(true);
    m_tree.setUpdAutoThread(true);
}

void EditorLogic::HelpBClick() {
    if (m_deps.helpContents)
        m_deps.helpContents();
}

} // namespace editor
