#pragma once
#include "shell_folder.h"

#include <QIcon>
#include <memory>
#include <string>
#include <vector>

namespace shell {

// The system small-icon image list: icons by index, and the two overlays (0 the shared hand,
// 1 the link arrow).
struct SystemImageList {
    std::vector<QIcon> icons;
    QIcon sharedOverlay;
    QIcon linkOverlay;
};

// The shell32 entry points the shell tree needs (SHGetDesktopFolder, SHGetMalloc,
// SHGetSpecialFolderLocation, SHGetPathFromIDList, SHGetFileInfo). The program uses the host
// namespace over the drive map; tests may hand the tree a namespace of their own.
class ShellNamespace {
  public:
    virtual ~ShellNamespace() = default;
    virtual HRESULT GetDesktopFolder(std::shared_ptr<ShellFolder>* out) = 0;
    virtual HRESULT GetMalloc(std::shared_ptr<Malloc>* out) = 0;
    // An absolute identifier list (owned by the caller) of a special folder.
    virtual HRESULT GetSpecialFolderLocation(OwnerWindow owner, int csidl, Pidl* out) = 0;
    // The file-system path of an absolute identifier into a buffer of MAX_PATH + 1 characters,
    // cut at its first NUL; false (and an empty buffer) when the item has no path.
    virtual bool GetPathFromIDList(CPidl absolute, char* path) = 0;
    // SHGetFileInfo with SHGFI_SYSICONINDEX (+ SHGFI_OPENICON): the item's index in the
    // system image list; -1 when there is none.
    virtual int GetIconIndex(CPidl absolute, bool open) = 0;
    virtual std::shared_ptr<const SystemImageList> GetSystemImageList(OwnerWindow owner) = 0;
};

// The namespace of this host: the desktop, My Computer with one drive per mapped letter, the
// documents and desktop folders, and the folders and files below the drives.
std::shared_ptr<ShellNamespace> hostNamespace();

// The registry store (a host file) whose folder verbs the items' context menus offer; the
// program hands its own in at start. Empty: the menus offer Open and Rename only.
void setFolderVerbStore(const std::string& registryHostFile);
[[nodiscard]] std::string folderVerbStore();

} // namespace shell
