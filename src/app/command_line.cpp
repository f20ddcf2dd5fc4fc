#include "command_line.h"
#include "platform/ascii_text.h"

#include "platform/drive_map.h"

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

} // namespace

std::string windowsArgument(const std::string& argument) {
    std::string host = argument;
    if (const std::string p = pathOfFileUri(argument); !p.empty())
        host = p;
    if (host.empty() || host.front() != '/')
        return argument;
    if (auto win = platform::toWindowsPath(host))
        return *win;
    return argument;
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
    if (argc > 1 && argv[1])
        cl.arg1 = windowsArgument(argv[1]);
    if (argc > 2 && argv[2])
        cl.arg2 = argv[2];
    return cl;
}

} // namespace app
