#include "stored/state_folder.h"

#include "desktop/xdg_places.h"
#include "platform/host_files.h"

#include <sys/stat.h>
#include <unistd.h>

namespace stored {

namespace {

std::string hostFolderOf(const std::string& hostPath) {
    const auto slash = hostPath.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? std::string("/") : hostPath.substr(0, slash);
}

} // namespace

bool folderTakesNewFiles(const std::string& hostFolder) {
    struct stat st {};
    if (::stat(hostFolder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return false;
    return ::access(hostFolder.c_str(), W_OK | X_OK) == 0;
}

std::string userStateFolder() {
    const std::string config = desktop::userConfigFolder();
    return config.empty() ? std::string() : config + "/vekador";
}

namespace {
std::string inUserStateFolder(const char* name) {
    const std::string folder = userStateFolder();
    return folder.empty() ? std::string() : folder + "/" + name;
}
} // namespace

std::string registryHostFile() {
    return inUserStateFolder("registry.txt");
}

std::string driveLettersHostFile() {
    return inUserStateFolder("drive_letters.txt");
}

namespace {

bool exists(const std::string& hostPath) {
    struct stat st {};
    return ::stat(hostPath.c_str(), &st) == 0;
}

std::string lastComponent(const std::string& folder) {
    const auto slash = folder.find_last_of('/');
    return slash == std::string::npos ? folder : folder.substr(slash + 1);
}

} // namespace

bool stateBesideProgram(const std::string& programHost) {
    const std::string programFolder = hostFolderOf(programHost);
    // An installed program: even where it may write there (as root), bin/ holds programs only.
    if (lastComponent(programFolder) == "bin")
        return false;
    const std::string prefix = programFolder == "/" ? std::string() : programFolder;
    if (exists(prefix + "/" + settingsFileName(programHost)))
        return true; // a portable copy
    for (std::string folder = programFolder;; folder = hostFolderOf(folder)) {
        if (exists((folder == "/" ? std::string() : folder) + "/CMakeCache.txt"))
            return true; // a build tree
        if (folder == "/" || folder == ".")
            return false;
    }
}

std::string stateFolderOf(const std::string& programHost, const FolderWritableTest& writable,
                          const std::string& userFolder) {
    const std::string programFolder = hostFolderOf(programHost);
    // Without a user folder the files stay beside the program, where the first one that cannot
    // be written says so.
    if (userFolder.empty() || (stateBesideProgram(programHost) && writable(programFolder)))
        return programFolder;
    // A folder that cannot be made shows later, as the first file that cannot be written.
    (void)platform::makeHostFolders(userFolder, 0700);
    return userFolder;
}

std::string settingsFileName(const std::string& programPath) {
    const auto cut = programPath.find_last_of("/\\:");
    std::string name = cut == std::string::npos ? programPath : programPath.substr(cut + 1);
    if (const auto dot = name.find_last_of('.'); dot != std::string::npos)
        name.erase(dot);
    return name + ".ini";
}

std::string settingsHostPathOf(const std::string& programHost, const FolderWritableTest& writable,
                               const std::string& userFolder) {
    const std::string folder = stateFolderOf(programHost, writable, userFolder);
    return (folder == "/" ? std::string() : folder) + "/" + settingsFileName(programHost);
}

std::string windowProgramBeside(const std::string& companionHost) {
    const std::string folder = hostFolderOf(companionHost);
    return (folder == "/" ? std::string() : folder) + "/Vekador";
}

std::string settingsPathIn(const std::string& stateFolderWin,
                           const std::string& programFileWinPath) {
    // "C:\" and "C:" take the name as they are; so does an empty (current) folder.
    const bool bare =
        stateFolderWin.empty() || stateFolderWin.back() == '\\' || stateFolderWin.back() == ':';
    return stateFolderWin + (bare ? "" : "\\") + settingsFileName(programFileWinPath);
}

} // namespace stored
