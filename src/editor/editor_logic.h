#pragma once
#include "editor_view.h"

#include <string>
#include <vector>

namespace stored {
class ProjectFile;
}

namespace editor {

// True when the last save attempt wrote the project file.
extern bool projectsaved;

// The editor's logic: opening, choosing and adding items, saving, Save & Run, the folder
// commands and the status hints. It talks to its window through EditorView and to its folder
// tree through FolderTreePort; it holds no widget.
class EditorLogic {
  public:
    EditorLogic(const EditorDeps& deps, EditorView& view, FolderTreePort& tree);

    void FormCreate();
    void FormResize();
    void FormClose();
    void newProject();
    // Fills the form from a project file read from path.
    void loadProject(const std::string& path, const stored::ProjectFile& project);

    void DriveComboBox1Change(char letter);
    void ST1Change();
    void dlb1Change();
    void dlb1DblClick();
    void filterCBChange();
    void FileListBox1DblClick();

    void AddfnBClick();
    void DeleteClick();
    void Saveproj();
    void SaveprojBClick();
    void RunBClick();
    void canceleditBClick();
    void FormKeyPress(char key);

    void DriveComboBox1Enter();
    void DriveComboBox1Exit();
    void destdriveCEnter();
    void destdriveCExit();
    void projnameEChange();

    void Createfolder1Click();
    void Removefolder1Click();
    void HelpBClick();

    // projectlocation + "\" + project name + ".vek".
    [[nodiscard]] std::string projectPath() const;

  private:
    void showDirectoryError(const std::string& folder, platform::WinError error);
    [[nodiscard]] static std::string whyNotMade(const std::string& selected,
                                                const std::string& folder);

    const EditorDeps& m_deps;
    platform::DialogService& m_dialogs;
    EditorView& m_view;
    FolderTreePort& m_tree;
    bool m_closed = false;
};

} // namespace editor
