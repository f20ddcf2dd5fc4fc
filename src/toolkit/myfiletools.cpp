#include "toolkit/myfiletools.h"

#include "platform/ascii_text.h"
#include "platform/desktop.h"
#include "platform/dialog_service.h"
#include "platform/drive_map.h"
#include "platform/file_system.h"
#include "platform/folder_handle.h"
#include "platform/read_ahead.h"
#include "toolkit/trace_log.h"

#include <algorithm>

namespace toolkit {

namespace {

// The folder a walk lists: a bare drive ("C:") stands for its root here, as folder + "\*.*"
// names the root on Windows.
std::string listingFolder(const std::string& path) {
    return (path.size() == 2 && path[1] == ':') ? path + "\\" : path;
}

} // namespace

// ---- kinds ----------------------------------------------------------------------------------

char itemkind(const std::string& path) {
    const platform::AttrResult a = platform::getFileAttributes(path);
    if (!a.exists())
        return 'n';
    return a.isDirectory() ? 'd' : 'f';
}

bool isfolder(const std::string& path) {
    return itemkind(path) == 'd';
}

// ---- walks: one folder handle and its listing per level, nothing gathered in memory -------
//
// A walk descends by folder handles: each child is opened inside the folder just listed and
// never through a link, so a folder swapped for a link while the walk runs is not entered.

namespace {

using MountPointSeen = std::function<void(const std::string&)>;

// A folder the walk found gone, or turned into a file or a link, since it was listed: it holds
// nothing to count or measure any more, and it is no failure to read.
bool goneSinceListed(platform::WinError error) {
    return error == platform::WinError::FileNotFound || error == platform::WinError::PathNotFound ||
           error == platform::WinError::DirectoryInvalid || error == platform::ChildIsLink;
}

// What a walk of a given path tells as it goes: the read-ahead each folder it enters, the
// caller's tick the count so far; and, for a caller that asked for a report, the first folder
// it could not read and whether it was asked to stop. The walks of a single superfluous folder
// have none of these.
struct WalkWatch {
    platform::ReadAhead* readAhead = nullptr;
    const FolderTick* tick = nullptr;
    const std::atomic<bool>* stop = nullptr;
    WalkReport* report = nullptr;
    std::int64_t entered = 0;

    void entering(const platform::FolderHandle& folder) {
        if (readAhead)
            readAhead->entering(folder.hostPath());
        if (tick && *tick)
            (*tick)(++entered);
    }
    // Whether the walk ends here: it was asked to stop, or it has met a folder it cannot read.
    [[nodiscard]] bool ending() {
        if (!report)
            return false;
        if (stop && stop->load(std::memory_order_relaxed))
            report->stopped = true;
        return report->stopped || !report->unreadable.empty();
    }
    void unreadable(const std::string& winPath, platform::WinError error) {
        if (report && report->unreadable.empty()) {
            report->unreadable = winPath;
            report->error = error;
        }
    }
};

// Whether the walk goes into the child folder name: not when it is another mount, nor when that
// cannot be told (which a walk with a report hears of, unless the child is simply gone).
bool entersChild(const platform::FolderHandle& folder, const std::string& name, WalkWatch* watch) {
    bool mountPoint = false;
    const platform::WinError looked = folder.childIsMountPoint(name, mountPoint);
    if (platform::succeeded(looked))
        return !mountPoint;
    if (watch && !goneSinceListed(looked))
        watch->unreadable(folder.childWinPath(name), looked);
    return false;
}

// Opens the child folder to go down into; false when it cannot be, which a walk with a report
// hears of unless the child is gone since the listing.
bool openForWalk(const platform::FolderHandle& folder, const std::string& name,
                 platform::FolderHandle& child, WalkWatch* watch) {
    const platform::WinError opened = folder.openChild(name, child);
    if (platform::succeeded(opened))
        return true;
    if (watch && !goneSinceListed(opened))
        watch->unreadable(folder.childWinPath(name), opened);
    return false;
}

// A listing that could not be opened or ended on an error leaves folders out.
void listingEnded(const platform::FolderListing& listing, const platform::FolderHandle& folder,
                  WalkWatch* watch) {
    if (watch && (!listing.isOpen() || listing.error() != platform::WinError::Success))
        watch->unreadable(folder.winPath(), listing.error());
}

std::int32_t countBelow(const platform::FolderHandle& folder, WalkWatch* watch) {
    if (watch)
        watch->entering(folder);
    std::int32_t count = 0;
    platform::FolderListing listing(folder, platform::ListDetail::NamesAndKinds);
    platform::DirEntry entry;
    while (listing.next(entry)) {
        if (watch && watch->ending())
            return count;
        if (!entry.isDirectory)
            continue;
        count += 1;
        if (!entersChild(folder, entry.name, watch))
            continue;
        platform::FolderHandle child;
        if (openForWalk(folder, entry.name, child, watch))
            count += countBelow(child, watch);
    }
    listingEnded(listing, folder, watch);
    return count;
}

std::int64_t sizeBelow(const platform::FolderHandle& folder, WalkWatch* watch) {
    if (watch)
        watch->entering(folder);
    std::int64_t total = 0;
    platform::FolderListing listing(folder, platform::ListDetail::Full);
    platform::DirEntry entry;
    while (listing.next(entry)) {
        if (watch && watch->ending())
            return total;
        if (!entry.isDirectory) {
            total += entry.size; // the true size: a file of 2 GiB or more is no negative number
            continue;
        }
        if (!entersChild(folder, entry.name, watch))
            continue;
        platform::FolderHandle child;
        if (openForWalk(folder, entry.name, child, watch))
            total += sizeBelow(child, watch);
    }
    listingEnded(listing, folder, watch);
    return total;
}

// Whether the child folder is another mount (or cannot be told apart from one): never entered
// by a removal.
bool isOtherMount(const platform::FolderHandle& folder, const std::string& name) {
    bool mountPoint = false;
    return !platform::succeeded(folder.childIsMountPoint(name, mountPoint)) || mountPoint;
}

bool removeLink(const std::string& path, platform::WinError deleted) {
    if (!platform::succeeded(deleted))
        traceline("Error: " + path + " could not be deleted");
    return platform::succeeded(deleted);
}

bool removeBelow(const platform::FolderHandle& folder, const MountPointSeen& mountPoint);

// Removes the child folder name of parent with everything in it; item is its Windows path.
// A child that turned into a link goes as the link; one that is gone is traced, not fatal.
bool removeChildTree(const platform::FolderHandle& parent, const std::string& name,
                     const MountPointSeen& mountPoint) {
    const std::string item = parent.childWinPath(name);
    platform::FolderHandle folder;
    const platform::WinError opened = parent.openChild(name, folder);
    if (opened == platform::ChildIsLink)
        return removeLink(item, parent.deleteChild(name));
    if (opened == platform::WinError::PathNotFound || opened == platform::WinError::FileNotFound ||
        opened == platform::WinError::DirectoryInvalid) {
        beeps(2);
        traceline("Fatal Error: trying to delete non existing dir. Exit!");
        return false;
    }
    // A folder that cannot be opened is not emptied; its removal below then fails.
    const bool ok = platform::succeeded(opened) ? removeBelow(folder, mountPoint) : true;
    if (traceOn()) {
        traceline("About to remove empty" + item);
        traceline("Current dir is " + platform::currentFolder());
    }
    if (!platform::succeeded(parent.removeChild(name))) {
        traceline("Error: empty " + item + " not deleted with removedir");
        return false;
    }
    return ok;
}

bool removeBelow(const platform::FolderHandle& folder, const MountPointSeen& mountPoint) {
    bool ok = true;
    platform::FolderListing listing(folder, platform::ListDetail::NamesAndKinds);
    platform::DirEntry entry;
    while (listing.next(entry)) {
        if (entry.isDirectory && isOtherMount(folder, entry.name)) {
            // Another file system's folders are never emptied through a mount point.
            traceline("Error " + folder.childWinPath(entry.name) + " not deleted");
            if (mountPoint)
                mountPoint(folder.childWinPath(entry.name));
            ok = false;
            continue;
        }
        if (entry.isDirectory) {
            if (!removeChildTree(folder, entry.name, mountPoint)) {
                traceline("Error " + folder.childWinPath(entry.name) + " not deleted");
                ok = false;
            }
        } else if (!platform::succeeded(folder.deleteChild(entry.name))) {
            traceline("Error: " + folder.childWinPath(entry.name) + " could not be deleted");
            ok = false;
        }
    }
    return ok;
}

// Opens the folder a walk of a given path walks; false when path is no folder, or when it
// cannot be opened, which a walk with a report hears of. Links at the path itself are
// followed, as a listing of it follows them.
bool openWalked(std::string& path, platform::FolderHandle& folder, WalkWatch& watch) {
    stripbackslash(path);
    if (itemkind(path) != 'd')
        return false;
    const platform::WinError opened =
        platform::FolderHandle::open(listingFolder(path), folder, platform::LinkRule::Follow);
    if (!platform::succeeded(opened))
        watch.unreadable(path, opened);
    return platform::succeeded(opened);
}

std::int32_t countWalked(std::string path, WalkWatch& watch) {
    platform::FolderHandle folder;
    if (!openWalked(path, folder, watch))
        return 0;
    platform::ReadAhead readAhead(folder.hostPath(), {});
    watch.readAhead = &readAhead;
    return countBelow(folder, &watch);
}

std::int64_t sizeWalked(std::string path, WalkWatch& watch) {
    platform::FolderHandle folder;
    if (!openWalked(path, folder, watch))
        return 0;
    platform::ReadAhead readAhead(folder.hostPath(), {}, platform::ReadAheadDepth::Attributes);
    watch.readAhead = &readAhead;
    return sizeBelow(folder, &watch);
}

} // namespace

std::int32_t countfolders(std::string path, const FolderTick& tick) {
    WalkWatch watch{nullptr, &tick};
    return countWalked(std::move(path), watch);
}

std::int64_t foldersize(std::string path, const FolderTick& tick) {
    WalkWatch watch{nullptr, &tick};
    return sizeWalked(std::move(path), watch);
}

std::int32_t countfolders(std::string path, const WalkControl& control, WalkReport& report) {
    report = WalkReport{};
    WalkWatch watch{nullptr, &control.tick, control.stop, &report};
    return countWalked(std::move(path), watch);
}

std::int64_t foldersize(std::string path, const WalkControl& control, WalkReport& report) {
    report = WalkReport{};
    WalkWatch watch{nullptr, &control.tick, control.stop, &report};
    return sizeWalked(std::move(path), watch);
}

std::int32_t countfoldersIn(const platform::FolderHandle& parent, const std::string& name) {
    platform::FolderHandle folder;
    return platform::succeeded(parent.openChild(name, folder)) ? countBelow(folder, nullptr) : 0;
}

std::int64_t foldersizeIn(const platform::FolderHandle& parent, const std::string& name) {
    platform::FolderHandle folder;
    return platform::succeeded(parent.openChild(name, folder)) ? sizeBelow(folder, nullptr) : 0;
}

bool removetreeIn(const platform::FolderHandle& parent, const std::string& name,
                  const MountPointSeen& mountPoint) {
    return removeChildTree(parent, name, mountPoint);
}

bool removetree(std::string path) {
    stripbackslash(path);
    const platform::AttrResult a = platform::getFileAttributes(path);
    if (a.exists() && (a.attributes & platform::attr::ReparsePoint)) {
        // A link is never walked: only the link itself goes, whatever it points to.
        return removeLink(path, platform::deleteFile(path));
    }
    if (!a.isDirectory()) {
        // Callers pass folders they have just listed; one that is gone is reported, not fatal.
        beeps(2);
        traceline("Fatal Error: trying to delete non existing dir. Exit!");
        return false;
    }
    platform::FolderHandle folder;
    const platform::WinError opened =
        platform::FolderHandle::open(listingFolder(path), folder, platform::LinkRule::Refuse);
    if (opened == platform::ChildIsLink) // swapped for a link since the look above
        return removeLink(path, platform::deleteFile(path));
    const bool ok = platform::succeeded(opened) ? removeBelow(folder, {}) : true;
    if (traceOn()) {
        traceline("About to remove empty" + path);
        traceline("Current dir is " + platform::currentFolder());
    }
    if (!platform::succeeded(platform::removeFolder(path))) {
        traceline("Error: empty " + path + " not deleted with removedir");
        return false;
    }
    return ok;
}

namespace {

// parentJustMade: the parent was created by this very walk; if it still is no folder the
// file system is not telling the truth, and the walk stops instead of going round again.
bool makefolderpathImpl(std::string path, bool parentJustMade) {
    stripbackslash(path);
    if (itemkind(path) == 'd')
        return true;
    if (itemkind(path.substr(0, 2)) != 'd')
        return false;
    const std::size_t p = lastpos("\\", path);
    if (p == 0)
        return false;
    const std::string parent = path.substr(0, p - 1);
    if (itemkind(parent) == 'd')
        return platform::succeeded(platform::createFolder(path));
    if (parentJustMade)
        return false;
    return makefolderpathImpl(parent, false) && makefolderpathImpl(path, true);
}

} // namespace

bool makefolderpath(std::string path) {
    return makefolderpathImpl(std::move(path), false);
}

bool removefolder(std::string path) {
    stripbackslash(path);
    return platform::succeeded(platform::removeFolder(path));
}

namespace {

// The listing entry of one file: its folder listed, the entry found by name (as written,
// else without regard to case as Windows matches it).
bool listedFile(const std::string& path, platform::DirEntry& found) {
    if (!platform::fileExists(path))
        return false;
    const auto full = platform::fullWindowsPath(path);
    if (!full)
        return false;
    const std::size_t slash = full->rfind('\\');
    if (slash == std::string::npos)
        return false;
    const std::string folder = full->substr(0, slash);
    const std::string name = full->substr(slash + 1);
    bool caseless = false;
    platform::DirListing listing(listingFolder(folder), platform::ListDetail::Full);
    platform::DirEntry entry;
    while (listing.next(entry)) {
        if (entry.isDirectory)
            continue;
        if (entry.name == name) {
            found = entry;
            return true;
        }
        if (!caseless && platform::equalAZ(entry.name, name)) {
            found = entry;
            caseless = true;
        }
    }
    return caseless;
}

} // namespace

std::int64_t filesizeof(const std::string& path) {
    platform::DirEntry entry;
    if (!listedFile(path, entry))
        return 0;
    return entry.size;
}

std::int64_t filesizeofFull(const std::string& path) {
    platform::DirEntry entry;
    if (!listedFile(path, entry))
        return -1;
    return entry.size;
}

// ---- pure path and text routines ------------------------------------------------------------

bool issubpath(const std::string& parent, const std::string& path) {
    if (path.size() < parent.size())
        return false;
    for (std::size_t i = 0; i < parent.size(); ++i) {
        if (platform::lowerAZ(parent[i]) != platform::lowerAZ(path[i]))
            return false;
    }
    if (path.size() > parent.size() && path[parent.size()] != '\\')
        return false;
    return true;
}

void stripbackslash(std::string& path) {
    if (!path.empty() && path.back() == '\\')
        path.pop_back();
}

std::string parentdir(const std::string& path) {
    const std::size_t p = lastpos("\\", path);
    if (p == 0)
        return path;
    if (p == 3)
        return path.substr(0, 3);
    return path.substr(0, p - 1);
}

std::string parentdirbare(const std::string& path) {
    const std::size_t p = lastpos("\\", path);
    if (p == 0)
        return path;
    if (p == 3)
        return path.substr(0, 2);
    return path.substr(0, p - 1);
}

std::string lastname(std::string path) {
    stripbackslash(path);
    const std::size_t p = lastpos("\\", path);
    if (p < 3)
        return std::string();
    return path.substr(p);
}

std::string namenoext(const std::string& path) {
    const std::size_t cut = path.find_last_of("\\:");
    const std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
    const std::size_t a = lastpos(".", name);
    if (a >= 2)
        return name.substr(0, a - 1);
    if (a == 1)
        return std::string();
    return name;
}

std::size_t lastpos(const std::string& part, const std::string& text) {
    if (part.empty() || part.size() > text.size())
        return 0;
    const std::string rtext = reversestr(text);
    const std::size_t q0 = rtext.find(reversestr(part));
    if (q0 == std::string::npos)
        return 0;
    const std::size_t q = q0 + 1;
    return text.size() - q - part.size() + 2;
}

std::string reversestr(const std::string& text) {
    return std::string(text.rbegin(), text.rend());
}

std::string shortentext(const std::string& text, unsigned width) {
    const unsigned w16 = width & 0xFFFFu;
    const unsigned len16 = static_cast<unsigned>(text.size()) & 0xFFFFu;
    if (w16 >= len16)
        return text;
    if (w16 <= 3)
        return "...";
    const std::size_t tail = w16 - 3;
    return "..." + text.substr(text.size() - tail);
}

std::string groupdigits(const std::string& numberText) {
    bool negative = false;
    std::string digits = numberText;
    if (!digits.empty() && digits.front() == '-') {
        negative = true;
        digits.erase(0, 1);
    }
    const std::string sign = negative ? "-" : "";
    if (digits.size() <= 3)
        return sign + digits;
    const std::string r = reversestr(digits);
    std::string grouped = r.substr(0, 3);
    for (std::size_t i = 3; i < r.size(); i += 3) {
        grouped += '.';
        grouped.append(r, i, 3);
    }
    return sign + reversestr(grouped);
}

std::uint8_t drivenumber(char letter) {
    if (letter >= 'A' && letter <= 'Z')
        return static_cast<std::uint8_t>(letter - 'A' + 1);
    if (letter >= 'a' && letter <= 'z')
        return static_cast<std::uint8_t>(letter - 'a' + 1);
    return 0;
}

// ---- boxes, shell, beep ---------------------------------------------------------------------

void errormsg(platform::DialogService& dialogs, const std::string& text) {
    dialogs.message(platform::MsgKind::Error, text);
}

void warnmsg(platform::DialogService& dialogs, const std::string& text) {
    dialogs.message(platform::MsgKind::Warning, text);
}

std::string shellopenErrorText(const std::string& target, platform::WinError error) {
    if (error == platform::WinError::NoAssociation)
        return "Unable to open " + target +
               ". No program to open it is installed: the desktop's opener xdg-open (package "
               "xdg-utils) was not found.";
    return "Unable to open " + target + ". " + platform::winErrorText(error);
}

bool shellopen(platform::DialogService& dialogs, const std::string& target) {
    const platform::WinError error = platform::shellOpen(target);
    if (platform::succeeded(error))
        return true;
    errormsg(dialogs, shellopenErrorText(target, error));
    return false;
}

void beeps(int n) {
    for (int i = 0; i < n; ++i)
        platform::messageBeep();
}

} // namespace toolkit
