#pragma once
#include "problem.h"

#include <string>
#include <vector>

namespace desktop {

// What switching the verbs on created, kept between runs in a small note file, so that
// switching them off removes exactly that and nothing else: the folders it made (each only
// when it is empty again), and Thunar's action file when it made that file and the file still
// holds nothing besides our actions. The note is text, one entry a line:
//   folder<TAB><host path>
//   thunar<TAB><SHA-256 of the file's text without our actions><TAB><host path>
class CreationNote {
  public:
    // Reads the note at path; a missing or unreadable note notes nothing.
    explicit CreationNote(std::string path);

    // Makes folder with its missing parents (0700, as for the XDG folders) and notes the ones
    // made. False, with the problem added, when it cannot.
    bool makeFolders(const std::string& folder, Problems& problems);

    // Notes that the Thunar action file at path was created, holding rest besides our actions.
    void createdUca(const std::string& path, const std::string& rest);
    // Whether the file at path was created so and rest is still all it holds besides ours.
    [[nodiscard]] bool isCreatedUca(const std::string& path, const std::string& rest) const;
    // Whether the file at path was created so, whatever it holds now.
    [[nodiscard]] bool createdUcaAt(const std::string& path) const;

    // Writes the note when something was noted since it was read.
    void save(Problems& problems);
    // Deletes the note, then every noted folder that is empty, deepest first.
    void removeAll(Problems& problems);

  private:
    std::string m_path;
    std::vector<std::string> m_folders;
    std::string m_ucaPath;
    std::string m_ucaDigest;
    bool m_changed = false;
};

} // namespace desktop
