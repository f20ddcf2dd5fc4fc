/*
 * Interprets how the program was started. informationRequest answers the options that only print,
 * commandLineOf turns the folder and the verb into a CommandLine, and displayMissing judges the
 * environment's display settings. Folders go through windowsArgument, which tries a Windows path
 * first, then a file URI, then a plain host path. The remaining functions word the messages for
 * starts that cannot go on.
 */
#include "command_line.h"

#include "platform/ascii_text.h"
#include "platform/drive_map.h"

#include <algorithm>

namespace app {

namespace {

// "file:///a%20b" -> "/a b"; nothing for other texts.
std::string pathOfFileUri(const std::string& uri) {
    const std::string prefix = "file://";
    if (uri.compare(0, prefix.size(), prefix) != 0)
        return {};
    std::string rest = uri.substr(prefix.size());
    if (rest.compare(0, 9, "localhost") == 0)
        rest.erase(0, 9);
    if (rest.empty() || rest.front() != '/')
        return {};
    std::string out;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        // An escape needs two hex digits after the "%": "%20" gives 2 * 16 + 0 = 32, a blank. A
        // "%2" at the end or a "%zz" is kept as written.
        if (rest[i] == '%' && i + 2 < rest.size()) {
            const int hi = platform::hexDigitValue(rest[i + 1]);
            const int lo = platform::hexDigitValue(rest[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out += static_cast<char>(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        out += rest[i];
    }
    return out;
}

// Without the cast, bytes from 0x80 up, as in UTF-8 names, would be negative where char is signed
// and would count as control characters.
bool hasControlCharacter(const std::string& text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) < 0x20)
            return true;
    }
    return false;
}

// The letter and colon are enough, so "D:" and "D:Data" count as well as "D:\Data".
bool isWindowsForm(const std::string& text) {
    return text.size() >= 2 && text[1] == ':' &&
           ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z'));
}

} // namespace

std::optional<std::string> windowsArgument(const std::string& argument) {
    if (argument.empty() || hasControlCharacter(argument))
        return std::nullopt;
    if (isWindowsForm(argument))
        return platform::fullWindowsPath(argument);
    std::string host = argument;
    if (const std::string p = pathOfFileUri(argument); !p.empty())
        host = p;
    // Checked again because unescaping can bring in what the first check could not see: "%0A" is
    // harmless text there and a line feed here.
    if (hasControlCharacter(host))
        return std::nullopt;
    // A relative host path is taken against the working folder now, not wherever a later
    // paste happens to run.
    return platform::toWindowsPath(host);
}

std::string shownArgument(const std::string& argument) {
    return platform::withControlsShown(argument);
}

std::optional<std::string> informationRequest(int argc, const char* const* argv) {
    if (argc < 2 || !argv[1])
        return std::nullopt;
    const std::string option = argv[1];
    if (option == "--version")
        return std::string("Vekador " VEK_VERSION "\n");
    if (option == "--help" || option == "-h")
        return std::string(
            "Usage: Vekador [FOLDER copy|paste]\n"
            "       Vekador --help | --version\n"
            "\n"
            "Mirrors the folder structure of source folders to a destination, without copying\n"
            "any file. Without arguments the main window opens.\n"
            "\n"
            "  FOLDER copy    remember FOLDER as the source of the next paste, then end\n"
            "  FOLDER paste   re-create the remembered folder's tree of folders inside FOLDER\n"
            "                 (while the file-manager verbs are enabled)\n"
            "  -h, --help     print this text and end\n"
            "  --version      print the version and end\n"
            "\n"
            "Projects run without a window with vekrun (see vekrun --help).\n");
    return std::nullopt;
}

CommandLine commandLineOf(int argc, const char* const* argv) {
    CommandLine cl;
    // An empty first argument counts as absent: arg1 stays empty and arg1Unnamed stays false.
    if (argc > 1 && argv[1] && argv[1][0] != '\0') {
        if (auto win = windowsArgument(argv[1])) {
            cl.arg1 = *win;
        } else {
            cl.arg1 = argv[1];
            cl.arg1Unnamed = true;
        }
    }
    if (argc > 2 && argv[2])
        cl.arg2 = argv[2];
    return cl;
}

std::string unnamedFolderText(const std::string& argument, bool forPaste) {
    return std::string(forPaste ? "Cannot paste into " : "Cannot remember ") +
           shownArgument(argument) +
           ": no Windows path can name this folder (it lies on no drive, or a name in it holds "
           "\"\\\" or a control character). " +
           (forPaste ? "Nothing pasted." : "Nothing remembered.");
}

std::string programFolderOnNoDriveText(const std::string& programHostPath) {
    // "/opt/x/prog" gives "/opt/x". For "/prog" the slash is at 0 and the part before it is empty,
    // so the root is named outright.
    const auto slash = programHostPath.find_last_of('/');
    const std::string folder = slash == std::string::npos ? programHostPath
                               : slash == 0               ? std::string("/")
                                                          : programHostPath.substr(0, slash);
    return "The program's folder " + folder + " lies on no drive. Check the [Drives] section.";
}

bool displayMissing(const char* qpaPlatform, const char* display, const char* waylandDisplay) {
    const auto empty = [](const char* value) { return value == nullptr || *value == '\0'; };
    if (!empty(qpaPlatform)) {
        // "xcb", "wayland;xcb", "wayland-egl", "xcb:option=value": each needs a display.
        const std::string platforms = qpaPlatform;
        std::size_t start = 0;
        while (start <= platforms.size()) {
            // Without a further ";" find gives npos, which min cuts to the text's length. For
            // "wayland;xcb" (11 characters) the names end at 7 and 11; start then becomes 12 and
            // the loop ends.
            const auto end = std::min(platforms.find(';', start), platforms.size());
            const std::string name = platforms.substr(start, end - start);
            // One platform in the list that is neither X11 nor Wayland is enough to need no
            // display: "xcb;offscreen" gives false.
            if (name.rfind("xcb", 0) != 0 && name.rfind("wayland", 0) != 0)
                return false;
            start = end + 1;
        }
    }
    return empty(display) && empty(waylandDisplay);
}

std::string noDesktopText() {
    return "Vekador needs a graphical desktop, and none could be opened.\n"
           "To run a project without one, use vekrun (see vekrun --help).\n";
}

} // namespace app
