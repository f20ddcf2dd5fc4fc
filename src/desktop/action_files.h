#pragma once
#include "problem.h"

#include <optional>
#include <string>
#include <string_view>

// The texts of the files that carry the two folder verbs to each file manager, and the rules
// for the program path they name. Shared by the files of this folder only.
namespace desktop::detail {

// The first words of the marker line that every file of ours carries near its top.
inline constexpr std::string_view kMarker = "# vekador-file-manager-action";

struct Verb {
    const char* caption; // the menu entry, as in Explorer
    const char* word;    // the second argument of the program
    const char* id;      // Thunar unique-id and Nemo file name
    const char* kdeAction;
    const char* icon;
    const char* description;
};

// The copy verb, then the paste verb.
extern const Verb kVerbs[2];

// Why the program path cannot be written into the actions; nothing when it can.
std::optional<Problem> programPathProblem(const std::string& program);

std::string kdeServiceMenu(const std::string& program);
// Nautilus and Caja scripts.
std::string folderScript(const std::string& program, const Verb& verb, const char* manager);
std::string nemoLauncher(const std::string& program);
std::string nemoAction(const std::string& launcher, const Verb& verb);
// Thunar: the command line, one <action> element (lines ending in nl), and a whole new file.
std::string thunarCommand(const std::string& program, const Verb& verb);
std::string thunarAction(const std::string& program, const Verb& verb, const std::string& nl);
std::string freshUca(const std::string& program);

} // namespace desktop::detail
