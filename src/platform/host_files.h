#pragma once
#include "win_error.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The one reader and writer of whole files by host path (the machine's own paths, not Windows
// paths): reading a file whole, making a folder with its parents, and replacing a file in one
// step. The Windows-semantics file functions and the desktop's files are built on these.
//
// Each operation asks the fault hook (setFaultHook) first, with the host path it works on:
// readHostFile OpenRead; makeHostFolders CreateFolder for each folder it would make;
// replaceHostFile OpenWrite (the temporary file), Write, SetAttributes (its mode) and Rename,
// all with the target's path. An injected error fails the operation with the errno that stands
// for it (EIO where none is closer).
namespace platform {

// The outcome of a host-file operation: error is 0 on success, else the errno of the call that
// failed, and path is the file or folder that call concerned. When the fault hook failed the
// operation, injected is what it answered (so that a Windows-semantics caller gives it back).
struct [[nodiscard]] HostResult {
    int error = 0;
    std::string path;
    WinError injected = WinError::Success;
    [[nodiscard]] bool ok() const { return error == 0; }
};

// Reads a regular file whole into out. Nothing else is read, and nothing is waited on: a folder
// answers EISDIR, a FIFO, socket or device ENOTSUP; a missing file answers ENOENT.
HostResult readHostFile(const std::string& path, std::string& out);

// What is at a host path (a link followed), for a message that says why it is no file to read.
enum class HostKind { Missing, File, Folder, Fifo, Socket, Device };
[[nodiscard]] HostKind hostKindOf(const std::string& path);

// Makes folder and each of its missing parents with mode (the umask applies). created, when
// given, receives the folders made here, outermost first; a folder that another process made
// meanwhile is not among them. A file where a folder is needed answers ENOTDIR with its path.
HostResult makeHostFolders(const std::string& folder, unsigned mode,
                           std::vector<std::string>* created = nullptr);

// Replaces the file at path whole with bytes: a new file under a temporary name beside the
// target is written, given its mode (mode when given, else the old file's, else 0666 less the
// umask), synced and renamed over the target; then the folder is synced. A link is followed:
// the file it leads to is replaced and the link stays a link. Only a regular file is ever
// replaced (a folder answers EISDIR, a device or FIFO ENOTSUP). The folder must exist. On any
// failure the old file is left whole and the temporary file is removed.
HostResult replaceHostFile(const std::string& path, std::string_view bytes,
                           std::optional<unsigned> mode = std::nullopt);

} // namespace platform
