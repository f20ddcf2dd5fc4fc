#pragma once
#include "problem.h"

#include <string>
#include <utility>
#include <vector>

// The copy and paste verbs ("Vekador" and "VekadorPaste") published where the Linux file
// managers look for folder actions: a KDE service menu, Nautilus scripts, Nemo actions, Caja
// scripts and Thunar custom actions (uca.xml, shared with the user's own actions). Each action
// runs the program file with the clicked folder and "copy" or "paste" as two separate
// arguments, never through a shell's word splitting.
namespace desktop {

// The user's XDG data and configuration folders (host paths).
struct FileManagerPlaces {
    FileManagerPlaces() = default;
    FileManagerPlaces(std::string data, std::string config, std::vector<std::string> dirs = {})
        : dataHome(std::move(data)), configHome(std::move(config)), configDirs(std::move(dirs)) {}

    std::string dataHome;   // $XDG_DATA_HOME or ~/.local/share
    std::string configHome; // $XDG_CONFIG_HOME or ~/.config
    // $XDG_CONFIG_DIRS (or /etc/xdg), first the one that counts most: where the system's own
    // Thunar actions lie. Empty: none are looked at.
    std::vector<std::string> configDirs;
    // This user's places (xdg_places.h).
    static FileManagerPlaces fromEnvironment();
};

class FileManagerActions {
  public:
    explicit FileManagerActions(FileManagerPlaces places);

    // Writes both verbs for every file manager. Answers the problems met (empty: all written);
    // a uca.xml that cannot be parsed is left alone and reported. The folders it makes, and a
    // uca.xml that it creates, are noted so that withdraw can remove them again.
    Problems publish(const std::string& programHostPath);
    // Removes exactly what publish writes, nothing else: our files and actions, the folders
    // publish made that are empty again, and a uca.xml it created that holds nothing else.
    // Answers the problems met.
    Problems withdraw();
    // Whether every action publish writes is present for this program path.
    [[nodiscard]] bool allPublished(const std::string& programHostPath) const;
    // Each file manager (Dolphin, Nautilus, Nemo, Caja, Thunar, in that order) and whether all
    // of its actions are present for this program path.
    [[nodiscard]] std::vector<std::pair<std::string, bool>>
    publishedIn(const std::string& programHostPath) const;

    // Where each file manager's actions live (paste: the VekadorPaste one).
    [[nodiscard]] std::string kdeServiceMenuPath() const;
    [[nodiscard]] std::string nautilusScriptPath(bool paste) const;
    [[nodiscard]] std::string nemoActionPath(bool paste) const;
    // Nemo hands the folder over as a file URI; this script decodes it and starts the program.
    [[nodiscard]] std::string nemoLauncherPath() const;
    [[nodiscard]] std::string cajaScriptPath(bool paste) const;
    [[nodiscard]] std::string thunarActionsPath() const;
    // The note of what publish created, beside the program's registry store in
    // configHome/vekador.
    [[nodiscard]] std::string creationNotePath() const;

  private:
    struct OwnFile {
        std::string path;
        std::string content;
        unsigned mode;
        const char* manager;
    };
    [[nodiscard]] static bool present(const OwnFile& file);
    std::vector<OwnFile> plan(const std::string& program, Problems& problems) const;
    [[nodiscard]] std::vector<std::string> ownFilePaths() const;

    FileManagerPlaces m_places;
};

} // namespace desktop
