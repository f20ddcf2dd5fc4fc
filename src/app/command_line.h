#pragma once
#include <optional>
#include <string>

// The two arguments the file-manager verbs pass: a folder and "copy" or "paste". Folders arrive
// as host paths from Linux file managers; they are turned into Windows paths here, at the
// boundary, so that nothing above sees a host path.
namespace app {

struct CommandLine {
    std::string arg1; // the folder, a Windows path (empty when absent); see arg1Unnamed
    std::string arg2; // the verb, exactly as given (empty when absent)
    // Argument 1 was given but no Windows path can name it (on no drive, a name holding "\"
    // or a control character): arg1 then holds the text as given, to be shown, never used.
    bool arg1Unnamed = false;
};

// The Windows path of a folder argument: a Windows path ("D:\Data"; "D:Data" made full
// against the current folder), a host path or file: URI through the installed drive map, a
// relative host path against the working folder. Nothing when no Windows path can name it.
std::optional<std::string> windowsArgument(const std::string& argument);

// The text of an argument as a box shows it: control characters as <HH>.
std::string shownArgument(const std::string& argument);

// argv[1] and argv[2] (the folder converted as above).
CommandLine commandLineOf(int argc, const char* const* argv);

// The box of a copy or paste start whose folder no Windows path can name.
std::string unnamedFolderText(const std::string& argument, bool forPaste);

// The start-up error when the program's own folder lies on no drive: it names that folder.
std::string programFolderOnNoDriveText(const std::string& programHostPath);

// The text to print instead of opening the window when argv[1] is "--help" (or "-h") or
// "--version"; nothing for any other command line, which goes to commandLineOf as before.
std::optional<std::string> informationRequest(int argc, const char* const* argv);

// What the program prints when no window can be opened (no display, no usable platform plugin):
// alone when no display is named; before Qt's own lines, as the details, when one is named.
std::string noDesktopText();

// Whether the environment names no display for the window to open on, looked at before Qt
// starts: no QT_QPA_PLATFORM (or one of X11 or Wayland) while DISPLAY and WAYLAND_DISPLAY are
// both unset or empty. A platform of another kind (offscreen, vnc, ...) needs no display. Each
// argument is the variable's value, or null when it is unset.
bool displayMissing(const char* qpaPlatform, const char* display, const char* waylandDisplay);

} // namespace app
