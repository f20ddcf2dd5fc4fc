#pragma once
#include <optional>
#include <string>

// The two arguments the file-manager verbs pass: a folder and "copy" or "paste". Folders arrive
// as host paths from Linux file managers; they are turned into Windows paths here, at the
// boundary, so that nothing above sees a host path.
namespace app {

struct CommandLine {
    std::string arg1; // the folder, a Windows path (empty when absent)
    std::string arg2; // the verb, exactly as given (empty when absent)

    [[nodiscard]] bool isCopy() const { return !arg1.empty() && arg2 == "copy"; }
    [[nodiscard]] bool isPaste() const { return !arg1.empty() && arg2 == "paste"; }
};

// A host path (or a file: URI) becomes its Windows path through the installed drive map; a
// Windows path, a host path that no drive holds and any other text pass unchanged.
std::string windowsArgument(const std::string& argument);

// argv[1] and argv[2] (the folder converted as above).
CommandLine commandLineOf(int argc, const char* const* argv);

// The text to print instead of opening the window when argv[1] is "--help" (or "-h") or
// "--version"; nothing for any other command line, which goes to commandLineOf as before.
std::optional<std::string> informationRequest(int argc, const char* const* argv);

} // namespace app
