#pragma once
#include "platform/win_error.h"

#include <QListWidget>

#include <string>
#include <vector>

class TFileListBox;

namespace widgets {

// The three kinds of entry: the way down to the folder (drive or share root first), the
// folder itself, and the folders in it. Each has its own picture.
enum class EntryKind { Opened, Current, Closed };

struct FolderEntry {
    std::string text; // as listed (the drive root as "C:\")
    EntryKind kind;
    int level;        // indentation steps
    std::string path; // the folder the entry stands for
};

// The locale-aware order without regard to case in which folder names are listed.
void sortFolderNames(std::vector<std::string>& names);

} // namespace widgets

// The directory list box: the way from the root to its folder, then the folders in it.
// Setting Directory makes the folder the process's current folder, reads its name back, rebuilds
// the entries, points an attached file list at it and raises changed(); a folder that cannot be
// made current answers the error and leaves everything as it was. The base list leaves hidden
// and system folders out. A double-click or Enter on an entry opens it.
class TDirectoryListBox : public QListWidget {
    Q_OBJECT
  public:
    explicit TDirectoryListBox(QWidget* parent = nullptr);

    // The folder as the platform names it: "C:\" for a drive root, no trailing "\" otherwise.
    [[nodiscard]] const std::string& Directory() const { return m_directory; }
    [[nodiscard]] platform::WinError setDirectory(const std::string& folder);
    // setDirectory for the user's own moves: a failure is raised as failed().
    bool openFolder(const std::string& folder);

    void setFileList(TFileListBox* list) { m_fileList = list; }
    [[nodiscard]] bool casePreserved() const { return m_casePreserved; }
    [[nodiscard]] bool caseSensitive() const { return m_caseSensitive; }
    [[nodiscard]] const std::vector<widgets::FolderEntry>& entries() const { return m_entries; }
    [[nodiscard]] int selectedEntry() const { return m_selected; }
    // Whether the folders in Directory were listed to the end when the entries were last
    // built: Success, or why not (the list then shows the folders it got, without a word).
    [[nodiscard]] platform::WinError listingError() const { return m_listingError; }

  signals:
    void changed();
    void doubleClicked();
    void failed(platform::WinError error);

  protected:
    // Fills the entries from Directory.
    virtual void rebuildlist();

    void clearEntries();
    void addEntry(const std::string& text, widgets::EntryKind kind);
    // Shows the entries and selects the one at index.
    void endEntries(int selected);
    void setCaseFlags(bool preserved, bool sensitive);
    void setListingError(platform::WinError error) { m_listingError = error; }
    void keyPressEvent(QKeyEvent* event) override;

    std::string m_directory;

  private:
    void openEntry(int row);

    TFileListBox* m_fileList = nullptr;
    std::vector<widgets::FolderEntry> m_entries;
    std::string m_chainPath;
    int m_chainLength = 0; // opened and current entries so far
    int m_selected = -1;
    bool m_casePreserved = true;
    bool m_caseSensitive = false;
    platform::WinError m_listingError = platform::WinError::Success;
};
