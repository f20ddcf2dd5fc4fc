#pragma once
#include <functional>
#include <string>

// Where the program keeps its own files (the settings file, the history files, the remembered
// folder, the run log by default): beside the program only for a portable copy (its settings
// file already stands beside it) and a build tree, and only while that folder takes new files;
// an installed program (its folder is the "bin" of an install prefix) and every other one use
// the user's own folder $XDG_CONFIG_HOME/vekador, under the same names. Whichever it is plays the
// role of the program's folder for them.
namespace stored {

// The run log's file name, in the log folder (TSettings.loglocation), and its path there: the
// one place the run, the run window and the log commands take it from.
inline constexpr const char* RunLogName = "Veklogtmp.txt";
[[nodiscard]] inline std::string runLogPath(const std::string& logFolder) {
    return logFolder + "\\" + RunLogName;
}

// Whether new files can be made in a host folder.
using FolderWritableTest = std::function<bool(const std::string& hostFolder)>;

// The default test: the folder exists, is no read-only folder by the platform's rule (no write
// permission bit at all, which stops even root) and this process may write and enter it.
[[nodiscard]] bool folderTakesNewFiles(const std::string& hostFolder);

// The user's own state folder: the user's configuration folder + "/vekador" (a host path);
// empty when the user has none (desktop::userConfigFolder()).
[[nodiscard]] std::string userStateFolder();

// The registry store's file (registry.txt) and the drive-letter store's (drive_letters.txt):
// host paths in the user's state folder, whichever folder the program's own files are in;
// empty without a user state folder (a store without a file holds nothing and takes nothing).
[[nodiscard]] std::string registryHostFile();
[[nodiscard]] std::string driveLettersHostFile();

// Whether the program's folder keeps the state (the rule above, the writable test aside): not a
// folder named "bin"; a settings file named after the program in it, or a CMakeCache.txt in it
// or in a folder above it (a build tree).
[[nodiscard]] bool stateBesideProgram(const std::string& programHost);

// The state folder's host path for the program file at programHost. When the state does not
// stay beside the program, userFolder is made when missing and answered.
[[nodiscard]] std::string stateFolderOf(const std::string& programHost,
                                        const FolderWritableTest& writable = folderTakesNewFiles,
                                        const std::string& userFolder = userStateFolder());

// The settings file's name: the program file's name (after the last "/", "\" or ":") with its
// extension replaced by ".ini" ("Vekador" and "Vekador.exe" both give "Vekador.ini").
[[nodiscard]] std::string settingsFileName(const std::string& programPath);

// The settings file's host path for the program file at programHost: its name in the state
// folder. The window and vekrun both find the file here.
[[nodiscard]] std::string
settingsHostPathOf(const std::string& programHost,
                   const FolderWritableTest& writable = folderTakesNewFiles,
                   const std::string& userFolder = userStateFolder());

// The window program's file beside a companion program such as vekrun: "Vekador" in the same
// folder. The companion finds the window's settings file through it.
[[nodiscard]] std::string windowProgramBeside(const std::string& companionHost);

// The settings file's Windows path: its name in the state folder given as a Windows path
// (joined with one "\"; a root "C:\", a bare "C:" or an empty folder take the name as is).
[[nodiscard]] std::string settingsPathIn(const std::string& stateFolderWin,
                                         const std::string& programFileWinPath);

} // namespace stored
