#pragma once
#include "shell_namespace.h"

#include <memory>

namespace shell {

// The indexes of the host namespace's small-icon image list.
namespace icon {
constexpr int Folder = 0;
constexpr int FolderOpen = 1;
constexpr int Drive = 2;
constexpr int RemovableDrive = 3;
constexpr int Home = 4;
constexpr int Desktop = 5;
constexpr int Computer = 6;
constexpr int File = 7;
constexpr int Count = 8;
} // namespace icon

// The image list, made once from the desktop's icon theme; an icon the theme lacks is drawn
// plainly, so that no index is ever empty. Needs the GUI application to exist (without it the
// icons are null).
std::shared_ptr<const SystemImageList> systemImageList();

} // namespace shell
