#pragma once
#include <string>
#include <vector>

// Where the help page lies: beside the program (a build tree, a portable folder), or, for a
// program installed into bin/, in share/vekador/ beside that bin/ folder.
namespace app {

inline constexpr const char* HelpFileName = "vekador-help.html";

// The places looked at, in order, as Windows paths, for the program file given.
std::vector<std::string> helpPageCandidates(const std::string& programFile);
// The first of them that holds a file; the first when none does, so that opening it says that
// the page is missing.
std::string helpPagePath(const std::string& programFile);

} // namespace app
