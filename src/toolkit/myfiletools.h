#pragma once
#include "platform/win_error.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

namespace platform {
class DialogService;
class FolderHandle;
} // namespace platform

// The program's plain routines on Windows paths, folders and files. None keeps state between
// calls; none shows a message but errormsg and warnmsg. Positions in texts count from 1.
namespace toolkit {

// 'd' an existing folder, 'f' anything else that exists, 'n' nothing there (or unreadable).
char itemkind(const std::string& path);
bool isfolder(const std::string& path);

// Told of every folder a walk enters, with the number entered so far (the first folder given is
// 1): a caller that shows how far a long walk is. Called per folder, so it must be cheap.
using FolderTick = std::function<void(std::int64_t entered)>;

// Folders below path at all depths, the folder itself not counted; 0 for what is no folder.
// What cannot be opened or listed is left out without a word.
std::int32_t countfolders(std::string path, const FolderTick& tick = {});
// Total size of the files below path at all depths, each by its true 64-bit size.
std::int64_t foldersize(std::string path, const FolderTick& tick = {});

// How a walk went, for a caller that must tell a whole answer from a partial one.
struct WalkReport {
    bool stopped = false;   // it was asked to stop and did
    std::string unreadable; // the first folder it could not open or list to the end
    platform::WinError error = platform::WinError::Success; // why that folder could not be read
    [[nodiscard]] bool complete() const { return !stopped && unreadable.empty(); }
};

// What a caller hands such a walk: the tick as above, and a stop that any thread may set; the
// walk looks at it before each entry it goes on with.
struct WalkControl {
    FolderTick tick;
    const std::atomic<bool>* stop = nullptr;
};

// countfolders and foldersize for a caller that must know whether they saw everything: the walk
// ends at the first folder at or below path that cannot be opened or listed to the end, and
// when it is asked to stop; report tells which. A folder that goes, or turns into a file or a
// link, while the walk is at it is no failure: it holds nothing any more. Links and mounts
// below path are treated as by the plain forms.
std::int32_t countfolders(std::string path, const WalkControl& control, WalkReport& report);
std::int64_t foldersize(std::string path, const WalkControl& control, WalkReport& report);
// Empties and removes the folder; true when it and everything in it are gone. A folder that
// does not exist writes its trace line and answers false (the program does not end).
bool removetree(std::string path);
// The same three walks for the child folder name of a held folder, for walks that are on
// handles themselves: the child is opened inside parent, never through a link. Results and
// trace lines are those of the path forms for parent.childWinPath(name), except that a child
// that is a link is never followed: it counts and measures 0, and removetreeIn unlinks it.
// No walk ever goes into another mount: a folder that is a mount point below the folder
// walked is counted as a folder but not entered, measured 0, and neither emptied nor removed
// (the removal then fails; mountPoint, when given, hears the Windows path of each one).
std::int32_t countfoldersIn(const platform::FolderHandle& parent, const std::string& name);
std::int64_t foldersizeIn(const platform::FolderHandle& parent, const std::string& name);
bool removetreeIn(const platform::FolderHandle& parent, const std::string& name,
                  const std::function<void(const std::string&)>& mountPoint = {});
// Creates the folder with its missing parents; true when it exists afterwards.
bool makefolderpath(std::string path);
// Removes one empty folder.
bool removefolder(std::string path);
// The file's size from the listing (64 bits); 0 when no file is there.
std::int64_t filesizeof(const std::string& path);
// The same, but -1 when no file is there.
std::int64_t filesizeofFull(const std::string& path);

bool issubpath(const std::string& parent, const std::string& path);
void stripbackslash(std::string& path);
std::string parentdir(const std::string& path);
std::string parentdirbare(const std::string& path);
std::string lastname(std::string path);
std::string namenoext(const std::string& path);
std::size_t lastpos(const std::string& part, const std::string& text);
std::string reversestr(const std::string& text);
std::string shortentext(const std::string& text, unsigned width);
std::string groupdigits(const std::string& numberText);
// A or a 1 ... Z or z 26; 0 for any other character (no drive).
std::uint8_t drivenumber(char letter);

void errormsg(platform::DialogService& dialogs, const std::string& text);
void warnmsg(platform::DialogService& dialogs, const std::string& text);
// The shell's OPEN verb on a document, folder or address. Where it cannot start (nothing at
// the path, no desktop opener installed) an error box says why; answers whether it started.
bool shellopen(platform::DialogService& dialogs, const std::string& target);
// The text of that box.
std::string shellopenErrorText(const std::string& target, platform::WinError error);
void beeps(int n);

} // namespace toolkit
