#pragma once
#include <string>
#include <vector>

// This user's XDG folders (host paths), worked out in this one place for every layer that
// needs them. Qt reads the XDG variables; a relative value, which the XDG rules call invalid,
// is ignored here and the folder below the home folder stands instead. Empty when no absolute
// folder is known at all.
namespace desktop {

[[nodiscard]] std::string userDataFolder();   // $XDG_DATA_HOME or ~/.local/share
[[nodiscard]] std::string userConfigFolder(); // $XDG_CONFIG_HOME or ~/.config

// $XDG_CONFIG_DIRS (or /etc/xdg), the absolute ones only, the one that counts most first.
[[nodiscard]] std::vector<std::string> systemConfigFolders();

} // namespace desktop
