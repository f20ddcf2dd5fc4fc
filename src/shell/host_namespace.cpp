/*
 * Implements the shell namespace for this host: it hands out the desktop folder, builds identifier
 * lists for special folders, and turns absolute lists back into paths and icon indexes. The
 * namespace object holds one allocator from construction on, gives it to the desktop folders it
 * creates, and returns it from GetMalloc so that callers can free the lists they receive. Apart
 * from that object, a string guarded by a mutex keeps the folder verb store's host file for the
 * whole process.
 */
#include "host_folders.h"
#include "shell_namespace.h"
#include "system_images.h"
#include "task_allocator.h"

#include "platform/file_system.h"

#include <cstring>
#include <mutex>

namespace shell {

namespace {

using host::specialFolders;

class HostNamespace : public ShellNamespace {
  public:
    HostNamespace() : m_malloc(processAllocator()) {}

    HRESULT GetDesktopFolder(std::shared_ptr<ShellFolder>* out) override {
        if (!out)
            return E_INVALIDARG;
        *out = std::make_shared<host::DesktopFolder>(m_malloc);
        return S_OK;
    }

    HRESULT GetMalloc(std::shared_ptr<Malloc>* out) override {
        if (!out)
            return E_INVALIDARG;
        *out = m_malloc;
        return S_OK;
    }

    HRESULT GetSpecialFolderLocation(OwnerWindow owner, int csidl, Pidl* out) override {
        (void)owner;
        if (!out)
            return E_INVALIDARG;
        *out = nullptr;
        // The list builders throw std::bad_alloc when the allocator gives nothing; it becomes a
        // result code here so that it does not leave the interface.
        try {
            switch (csidl) {
            case CSIDL_DESKTOP:
                *out = idlEmpty(*m_malloc);
                return S_OK;
            case CSIDL_DRIVES:
                *out = item::makeMyComputer(*m_malloc);
                return S_OK;
            case CSIDL_PERSONAL:
                // Without a documents folder the identifier would be one that pathOf cannot turn
                // into a path, so none is given.
                if (specialFolders().documents.empty())
                    return E_FAIL;
                *out = item::makeMyDocuments(*m_malloc);
                return S_OK;
            case CSIDL_DESKTOPDIRECTORY:
                return desktopDirectory(out);
            default:
                return E_INVALIDARG; // no other special folder on this host
            }
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
    }

    bool GetPathFromIDList(CPidl absolute, char* path) override {
        if (!path)
            return false;
        // A call that fails from here on leaves an empty string, so the buffer must hold at least
        // one byte.
        path[0] = 0;
        std::string text;
        if (!pathOf(absolute, text) || text.size() > static_cast<std::size_t>(MAX_PATH))
            return false; // a path that does not fit the caller's buffer is no answer
        std::memcpy(path, text.c_str(), text.size() + 1);
        return true;
    }

    int GetIconIndex(CPidl absolute, bool open) override {
        if (!absolute)
            return -1;
        if (idlCount(absolute) == 0)
            return icon::Desktop;
        // The last item alone decides the icon; the items before it are not looked at.
        const item::View v = item::read(idlLast(absolute));
        if (!v.valid())
            return -1;
        switch (v.kind) {
        case item::Kind::Virtual:
            return v.name == item::MyComputerKey ? icon::Computer : icon::Home;
        case item::Kind::Drive:
            return (v.attrs & SFGAO_REMOVABLE) ? icon::RemovableDrive : icon::Drive;
        case item::Kind::Folder:
            return open ? icon::FolderOpen : icon::Folder;
        // A symbolic link to a folder is a file item too, so it gets this icon, and open makes no
        // difference to it.
        case item::Kind::File:
            return icon::File;
        }
        return -1;
    }

    std::shared_ptr<const SystemImageList> GetSystemImageList(OwnerWindow owner) override {
        (void)owner;
        return systemImageList();
    }

  private:
    // The XDG desktop folder's identifier through My Computer, as the shell gives it.
    HRESULT desktopDirectory(Pidl* out) {
        const std::string desktop = specialFolders().desktop;
        if (desktop.empty())
            return E_FAIL;
        std::shared_ptr<ShellFolder> folder;
        GetDesktopFolder(&folder);
        // The setting is 8-bit host text, while ParseDisplayName takes UTF-16 without a length.
        // The copy into name supplies the closing NUL that c_str() promises.
        const QString q =
            QString::fromLocal8Bit(desktop.data(), static_cast<qsizetype>(desktop.size()));
        std::u16string name(reinterpret_cast<const char16_t*>(q.utf16()),
                            static_cast<std::size_t>(q.size()));
        return folder->ParseDisplayName(0, name.c_str(), nullptr, out, nullptr);
    }

    // The Windows path an absolute identifier names; false for an item without one.
    static bool pathOf(CPidl absolute, std::string& text) {
        if (!absolute)
            return false;
        CPidl p = absolute;
        if (idlCount(p) == 0) {
            text = specialFolders().desktop; // the desktop is its folder on disk
            return !text.empty();
        }
        const item::View first = item::read(p);
        if (!first.valid())
            return false;
        // My Computer has no path of its own: with nothing after it, read meets the terminator and
        // gives an invalid view. With a drive after it, the text starts as the drive's root, such
        // as E:\, and p is left on the drive item for the loop below.
        if (first.kind == item::Kind::Virtual && first.name == item::MyComputerKey) {
            p = item::next(p);
            const item::View drive = item::read(p);
            if (!drive.valid() || drive.kind != item::Kind::Drive)
                return false;
            text = std::string(drive.name);
        } else if (first.kind == item::Kind::Virtual) {
            text = specialFolders().documents;
        } else if (first.isFileSystemItem()) {
            text = specialFolders().desktop;
            if (text.empty())
                return false;
            text = host::joinPath(text, first.name);
            // The loop below starts behind this item, so a file in first place has to be checked
            // here.
            if (first.kind == item::Kind::File && idlCount(item::next(p)) > 0)
                return false;
        } else {
            return false;
        }
        if (text.empty())
            return false;
        for (p = item::next(p); idlCount(p) > 0; p = item::next(p)) {
            const item::View v = item::read(p);
            if (!v.isFileSystemItem())
                return false;
            text = host::joinPath(text, v.name);
            if (v.kind == item::Kind::File && idlCount(item::next(p)) > 0)
                return false; // nothing lies below a file
        }
        return true;
    }

    std::shared_ptr<Malloc> m_malloc;
};

} // namespace

std::shared_ptr<ShellNamespace> hostNamespace() {
    return std::make_shared<HostNamespace>();
}

namespace {
// Guards g_verbStore; the setter and the getter below both hold it for their whole access.
std::mutex g_verbStoreMutex;
std::string g_verbStore;
} // namespace

void setFolderVerbStore(const std::string& registryHostFile) {
    std::lock_guard lock(g_verbStoreMutex);
    g_verbStore = registryHostFile;
}

std::string folderVerbStore() {
    // The returned copy is made while the lock is held, so a setter on another thread cannot
    // change the string halfway through.
    std::lock_guard lock(g_verbStoreMutex);
    return g_verbStore;
}

} // namespace shell
