#pragma once
#include <string>
#include <vector>

// The copy and paste verbs ("Vekador" and "VekadorPaste") published where the Linux file
// managers look for folder actions: a KDE service menu, Nautilus scripts, Nemo actions, Caja
// scripts and Thunar custom actions (uca.xml, shared with the user's own actions). Each action
// runs the program file with the clicked folder and "copy" or "paste" as two separate
// arguments, never through a shell's word splitting.
namespace platform {

// The user's XDG data and configuration folders (host paths).
struct FileManagerPlaces {
    std::string dataHome;   // $XDG_DATA_HOME or ~/.local/share
    std::string configHome; // $XDG_CONFIG_HOME or ~/.config
    static FileManagerPlaces fromEnvironment();
};

class FileManagerActions {
public:
    explicit FileManagerActions(FileManagerPlaces places);

    // Writes both verbs for every file manager. Answers the problems met (empty: all written);
    // a uca.xml that cannot be parsed is left alone and reported.
    std::vector<std::string> publish(const std::string& programHostPath);
    // Removes exactly what publish writes, nothing else. Answers the problems met.
    std::vector<std::string> withdraw();
    // Whether every action publish writes is present for this program path.
    [[nodiscard]] bool allPublished(const std::string& programHostPath) const;

    // Where each file manager's actions live (paste: the VekadorPaste one).
    [[nodiscard]] std::string kdeServiceMenuPath() const;
    [[nodiscard]] std::string nautilusScriptPath(bool paste) const;
    [[nodiscard]] std::string nemoActionPath(bool paste) const;
    // Nemo hands the folder over as a file URI; this script decodes it and starts the program.
    [[nodiscard]] std::string nemoLauncherPath() const;
    [[nodiscard]] std::string cajaScriptPath(bool paste) const;
    [[nodiscard]] std::string thunarActionsPath() const;

private:
    struct OwnFile {
        std::string path;
        std::string content;
        unsigned mode;
    };
    std::vector<OwnFile> plan(const std::string& program, std::vector<std::string>& problems) const;
    [[nodiscard]] std::vector<std::string> ownFilePaths() const;
    [[nodiscard]] std::string publishThunar(const std::string& program) const;
    [[nodiscard]] std::string withdrawThunar() const;

    FileManagerPlaces m_places;
};

} // namespace platform
