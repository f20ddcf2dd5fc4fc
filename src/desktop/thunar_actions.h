#pragma once
#include "problem.h"

#include <string>
#include <vector>

namespace desktop {
class CreationNote;
}

// Our two actions in Thunar's uca.xml, a file that the user's own actions share and that Thunar
// rewrites in its own format: our actions are known by their <unique-id>, and every byte
// outside them stays as it was. Shared by the files of this folder only.
namespace desktop::detail {

// Adds (or renews) our actions in the file at ucaPath. When there is no such file yet, it is
// started from the first Thunar/uca.xml along configDirs, so that the system's actions stay
// visible, or else as a file of our actions alone; the note keeps that it was created.
void publishThunar(const std::string& ucaPath, const std::vector<std::string>& configDirs,
                   const std::string& program, CreationNote& note, Problems& problems);

// Removes our actions. A file that publishThunar created is removed whole when it holds nothing
// else, or (once Thunar has rewritten it in its own way) when the actions left in it are the
// system file's, by name and command: without it Thunar shows the system's actions again.
void withdrawThunar(const std::string& ucaPath, const std::vector<std::string>& configDirs,
                    const CreationNote& note, Problems& problems);

// Whether the file holds both our actions for this program.
[[nodiscard]] bool thunarPublished(const std::string& ucaPath, const std::string& program);

} // namespace desktop::detail
