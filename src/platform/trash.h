#pragma once
#include "platform/win_error.h"

#include <string>

// The desktop trash as file managers share it (the freedesktop.org trash layout): an
// item moved there keeps a ".trashinfo" with its original path and the deletion date, so any
// file manager can put it back.
namespace platform {

class FolderHandle;

// Where an item went: its host path inside the trash's "files" folder and its info file.
struct TrashedItem {
    std::string itemPath;
    std::string infoPath;
};

// Moves the child name of the held folder parent (a folder or anything else; a link goes as the
// link) into the trash of its volume: the home trash ($XDG_DATA_HOME/Trash) when the item lies
// on the home volume, else the volume's own ($topdir/.Trash/$uid or $topdir/.Trash-$uid, made
// when missing). The move is one rename inside the volume, never a copy. Answers Success, or
// why not: NotSupported when no trash can be had on that volume, WriteProtect for a read-only
// medium, or the error of the step that failed (hook: FsOp::Rename on the item's host path).
// Nothing is left behind on failure: no info file without its item.
[[nodiscard]] WinError moveChildToTrash(const FolderHandle& parent, const std::string& name,
                                        TrashedItem* where = nullptr);

} // namespace platform
