#pragma once
#include "folder_tree_port.h"

namespace editor {

// A stand-in for the shell folder tree until that control is part of the program: the mapped
// drives and their folders in a plain tree, folders listed when a node is first expanded.
FolderTreeFactory standInFolderTree();

} // namespace editor
