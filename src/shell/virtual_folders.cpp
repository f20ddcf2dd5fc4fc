/*
 * Answers for the two folders that are not plain directories: the desktop, and My Computer with
 * its drives. Both list, parse, bind and name their own fixed items, and hand whatever lies on
 * disk to a FileSystemFolder made for the path in question. A path parsed at the desktop goes
 * through DrivesFolder, which yields drive and entries, and the desktop puts My Computer in front.
 * The special folder paths are asked for at each use instead of being stored here, so every user
 * of them handles an empty one.
 */
#include "host_folders.h"
#include "task_allocator.h"

#include "platform/drive_map.h"
#include "platform/file_system.h"
#include "platform/shell_items.h"

#include <cctype>

namespace shell::host {

namespace {

char driveLetterOf(const item::View& v) {
    return v.name.empty() ? '\0' : v.name.front();
}

std::string driveRoot(char letter) {
    return std::string(1, letter) + ":\\";
}

} // namespace

// ---- My Computer ----

HRESULT DrivesFolder::enumObjects(std::uint32_t flags, std::shared_ptr<EnumIdList>* out) {
    std::vector<HostEnumerator::Maker> drives;
    if (flags & SHCONTF_FOLDERS) {
        const auto map = platform::driveMapSnapshot();
        for (char letter = 'A'; letter <= 'Z'; ++letter) {
            if (!map->isMapped(letter))
                continue;
            // The letter is captured by value because the loop variable moves on; whether the
            // drive is removable is looked up when the maker runs, not here.
            drives.emplace_back([letter](Malloc& m) {
                return item::makeDrive(m, letter, platform::driveVolume(letter).removable);
            });
        }
    }
    auto e = std::make_shared<HostEnumerator>(mallocPtr(), std::move(drives), std::string(), flags);
    (void)e->open();
    *out = std::move(e);
    return S_OK;
}

HRESULT DrivesFolder::parseFullPath(const std::string& path, Pidl* out) {
    *out = nullptr;
    // The size test comes first so that the two characters exist; the cast keeps a negative char
    // out of isalpha, where it would be undefined.
    if (path.size() < 2 || path[1] != ':' || !std::isalpha(static_cast<unsigned char>(path[0])))
        return E_INVALIDARG;
    // "E:" alone is the drive; "E:name" is relative to a current folder and names no item here.
    if (path.size() > 2 && path[2] != '\\' && path[2] != '/')
        return E_INVALIDARG;
    // A bare "E:" becomes "E:\" first, so that it means the drive's root.
    const auto full = platform::fullWindowsPath(path.size() == 2 ? path + "\\" : path);
    if (!full)
        return E_INVALIDARG;
    const char letter = (*full)[0];
    // A letter that is mapped but whose root folder does not exist fails just like an unmapped
    // one.
    if (!platform::drives().isMapped(letter) || !platform::folderExists(driveRoot(letter)))
        return hresultOf(platform::WinError::PathNotFound);
    PidlHolder drive(malloc(),
                     item::makeDrive(malloc(), letter, platform::driveVolume(letter).removable));
    // Three characters are just the root, as in "E:\", so the drive's identifier is the whole
    // answer.
    if (full->size() == 3) {
        *out = drive.release();
        return S_OK;
    }
    std::vector<std::string> parts;
    // Dropping the three root characters turns "E:\docs\a.txt" into "docs\a.txt", which is split
    // into the parts looked up from the drive's root.
    if (!splitRelative(full->substr(3), parts))
        return E_INVALIDARG;
    // Holders own both partial lists, so an early return on a failed lookup frees them.
    PidlHolder below(malloc());
    if (const HRESULT hr =
            FileSystemFolder(mallocPtr(), driveRoot(letter)).parseParts(parts, below.out());
        Failed(hr))
        return hr;
    *out = idlConcat(malloc(), drive.get(), below.get()); // the drive, then what lies below it
    return S_OK;
}

HRESULT DrivesFolder::parseDisplayName(const std::string& text, Pidl* out) {
    return parseFullPath(text, out);
}

HRESULT DrivesFolder::bindItem(const item::View& v, std::shared_ptr<ShellFolder>* out) {
    if (v.kind != item::Kind::Drive)
        return E_INVALIDARG;
    *out = std::make_shared<FileSystemFolder>(mallocPtr(), driveRoot(driveLetterOf(v)));
    return S_OK;
}

std::uint32_t DrivesFolder::itemAttributes(const item::View& v, std::uint32_t mask, bool& exists) {
    exists = false;
    if (v.kind != item::Kind::Drive)
        return 0;
    const char letter = driveLetterOf(v);
    // An unmapped drive still answers with the lasting bits stored in its identifier, but exists
    // stays false, which is how the caller can tell the two apart.
    if (!platform::drives().isMapped(letter))
        return v.attrs & item::LastingBits;
    // The read-only bit is taken out of the question for a drive root, as it is for My Documents
    // below.
    return folderPathAttributes(driveRoot(letter), v.attrs & item::LastingBits,
                                mask & ~SFGAO_READONLY, exists);
}

HRESULT DrivesFolder::itemDisplayName(const item::View& v, std::uint32_t flags, StrRet* out) {
    if (v.kind == item::Kind::Drive && (flags & SHGDN_FORPARSING))
        return setCStr(malloc(), out, driveRoot(driveLetterOf(v)));
    return setNormalName(malloc(), v, out);
}

HRESULT DrivesFolder::renameItem(const item::View&, const std::string&, Pidl*) {
    return hresultOf(platform::WinError::AccessDenied); // a volume label is not a name here
}

// ---- The desktop ----

std::shared_ptr<FileSystemFolder> DesktopFolder::entriesFolder() {
    const std::string desktop = specialFolders().desktop;
    return desktop.empty() ? nullptr : std::make_shared<FileSystemFolder>(mallocPtr(), desktop);
}

HRESULT DesktopFolder::enumObjects(std::uint32_t flags, std::shared_ptr<EnumIdList>* out) {
    const SpecialFolders special = specialFolders();
    // Builds a complete enumerator on each call, because the fixed items are moved into it and a
    // second attempt needs a fresh set.
    auto enumerator = [&](const std::string& listed) {
        std::vector<HostEnumerator::Maker> fixed;
        if (flags & SHCONTF_FOLDERS) {
            fixed.emplace_back([](Malloc& m) { return item::makeMyComputer(m); });
            if (!special.documents.empty())
                fixed.emplace_back([](Malloc& m) { return item::makeMyDocuments(m); });
        }
        return std::make_shared<HostEnumerator>(mallocPtr(), std::move(fixed), listed, flags);
    };
    auto e = enumerator(special.desktop);
    if (Failed(e->open())) {
        // A desktop folder that cannot be read leaves the desktop its own items.
        e = enumerator(std::string());
        (void)e->open();
    }
    *out = std::move(e);
    return S_OK;
}

HRESULT DesktopFolder::parseDisplayName(const std::string& text, Pidl* out) {
    if (text == MyComputerParsingName) {
        *out = item::makeMyComputer(malloc());
        return S_OK;
    }
    // Full paths only: a name relative to some current folder names nothing here.
    Pidl below = nullptr;
    // The lookup result is relative to My Computer: "C:\docs" comes back as the drive followed by
    // docs, and the desktop's answer needs My Computer ahead of both.
    if (const HRESULT hr = DrivesFolder(mallocPtr()).parseFullPath(text, &below); Failed(hr))
        return hr;
    // Takes ownership of the parsed list, so it is freed on return once the joined list has been
    // made.
    PidlHolder heldBelow(malloc(), below);
    PidlHolder computer(malloc(), item::makeMyComputer(malloc()));
    *out = idlConcat(malloc(), computer.get(), below);
    return S_OK;
}

HRESULT DesktopFolder::bindItem(const item::View& v, std::shared_ptr<ShellFolder>* out) {
    if (v.kind == item::Kind::Virtual && v.name == item::MyComputerKey) {
        *out = std::make_shared<DrivesFolder>(mallocPtr());
        return S_OK;
    }
    if (v.kind == item::Kind::Virtual && v.name == item::MyDocumentsKey) {
        const std::string documents = specialFolders().documents;
        if (documents.empty())
            return hresultOf(platform::WinError::PathNotFound);
        *out = std::make_shared<FileSystemFolder>(mallocPtr(), documents);
        return S_OK;
    }
    // Beyond the two virtual items only a folder can be opened, and its path is the desktop
    // directory joined with the stored name.
    if (v.kind != item::Kind::Folder)
        return E_INVALIDARG;
    auto entries = entriesFolder();
    if (!entries)
        return hresultOf(platform::WinError::PathNotFound);
    *out = std::make_shared<FileSystemFolder>(mallocPtr(), joinPath(entries->path(), v.name));
    return S_OK;
}

std::uint32_t DesktopFolder::itemAttributes(const item::View& v, std::uint32_t mask, bool& exists) {
    exists = false;
    const std::uint32_t lasting = v.attrs & item::LastingBits;
    if (v.kind == item::Kind::Virtual && v.name == item::MyComputerKey) {
        exists = true;
        std::uint32_t attrs = lasting;
        // The drive map is consulted only when the subfolder bit was asked for, and the scan stops
        // at the first mapped letter, since one drive is enough.
        if (mask & SFGAO_HASSUBFOLDER) {
            const auto map = platform::driveMapSnapshot();
            for (char letter = 'A'; letter <= 'Z'; ++letter) {
                if (map->isMapped(letter)) {
                    attrs |= SFGAO_HASSUBFOLDER;
                    break;
                }
            }
        }
        return attrs;
    }
    if (v.kind == item::Kind::Virtual && v.name == item::MyDocumentsKey) {
        const std::string documents = specialFolders().documents;
        if (documents.empty())
            return lasting;
        return folderPathAttributes(documents, lasting, mask & ~SFGAO_READONLY, exists);
    }
    if (!v.isFileSystemItem())
        return 0;
    // With no desktop directory there is nothing to check the entry against, so the stored bits
    // are returned and exists stays false.
    auto entries = entriesFolder();
    if (!entries)
        return lasting;
    return entries->entryAttributes(v, mask, exists);
}

HRESULT DesktopFolder::itemDisplayName(const item::View& v, std::uint32_t flags, StrRet* out) {
    // INFOLDER together with FORPARSING (0x8001) asks for a name relative to this folder, so a
    // file item then gets its normal name, not the full path. The virtual items below ignore
    // INFOLDER and give their parsing name either way.
    const bool parsing = (flags & SHGDN_FORPARSING) && !(flags & SHGDN_INFOLDER);
    if (v.kind == item::Kind::Virtual && (flags & SHGDN_FORPARSING)) {
        if (v.name == item::MyComputerKey)
            return setWStr(malloc(), out, MyComputerParsingName);
        if (v.name == item::MyDocumentsKey) {
            const std::string documents = specialFolders().documents;
            return documents.empty() ? E_FAIL : setWStr(malloc(), out, documents);
        }
    }
    if (v.isFileSystemItem() && parsing) {
        const std::string desktop = specialFolders().desktop;
        if (desktop.empty())
            return E_FAIL;
        return setWStr(malloc(), out, joinPath(desktop, v.name));
    }
    // Also the caption of a lone item of a deeper folder, from its bytes.
    return setNormalName(malloc(), v, out);
}

HRESULT DesktopFolder::renameItem(const item::View& v, const std::string& newName, Pidl* out) {
    // My Computer and My Documents are refused here; only entries of the desktop directory reach
    // the rename on disk.
    if (!v.isFileSystemItem())
        return hresultOf(platform::WinError::AccessDenied);
    auto entries = entriesFolder();
    if (!entries)
        return hresultOf(platform::WinError::PathNotFound);
    return entries->renameEntry(v, newName, out);
}

HRESULT DesktopFolder::selfDisplayName(std::uint32_t flags, StrRet* out) {
    // The same flag rule as for items: INFOLDER turns the request back into the plain caption.
    if ((flags & SHGDN_FORPARSING) && !(flags & SHGDN_INFOLDER)) {
        // The desktop's parsing name is its folder on disk, when there is one.
        const std::string desktop = specialFolders().desktop;
        return desktop.empty() ? E_FAIL : setWStr(malloc(), out, desktop);
    }
    return setWStr(malloc(), out, "Desktop");
}

HRESULT DesktopFolder::selfAttributes(std::uint32_t mask, std::uint32_t* bits) {
    (void)mask;
    // My Computer is always there, so the desktop always has a subfolder.
    *bits = SFGAO_FOLDER | SFGAO_FILESYSANCESTOR | SFGAO_HASSUBFOLDER;
    // The file-system bit depends on a desktop directory being known, the same condition under
    // which selfDisplayName can give a path.
    if (!specialFolders().desktop.empty())
        *bits |= SFGAO_FILESYSTEM;
    return S_OK;
}

} // namespace shell::host
