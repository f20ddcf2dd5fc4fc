// vekrun: runs a project without a window, for unattended and scheduled runs.
#include "console_host.h"
#include "platform/desktop.h"
#include "platform/drive_map.h"
#include "platform/file_system.h"
#include "platform/program_drives.h"
#include "run_engine.h"
#include "run_state.h"
#include "run_texts.h"
#include "stored/project_file.h"
#include "stored/settings.h"
#include "stored/state_folder.h"
#include "toolkit/myfiletools.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int ExitCompleted = 0;
constexpr int ExitNotCompleted = 1;
constexpr int ExitBadInput = 2;
constexpr int ExitCompletedWithGaps = 3; // completed, but some folders could not be read

const char* const Usage = "usage: vekrun [--ini FILE] [--volume none|normal|extended] [--no-log] "
                          "[--answer yes|no] PROJECT.vek\n";

struct Options {
    std::string ini;
    run::Volume volume = run::Volume::Normal;
    bool log = true;
    bool answer = false;
    std::string project;
};

bool parse(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= argc)
                return false;
            out = argv[++i];
            return true;
        };
        std::string v;
        if (arg == "--ini") {
            if (!value(options.ini))
                return false;
        } else if (arg == "--volume") {
            if (!value(v))
                return false;
            if (v == "none")
                options.volume = run::Volume::None;
            else if (v == "normal")
                options.volume = run::Volume::Normal;
            else if (v == "extended")
                options.volume = run::Volume::Extended;
            else
                return false;
        } else if (arg == "--no-log") {
            options.log = false;
        } else if (arg == "--answer") {
            if (!value(v) || (v != "yes" && v != "no"))
                return false;
            options.answer = v == "yes";
        } else if (arg == "--help" || arg == "-h") {
            return false;
        } else if (!arg.empty() && arg[0] == '-' && arg != "-") {
            return false;
        } else if (options.project.empty()) {
            options.project = arg;
        } else {
            return false;
        }
    }
    return !options.project.empty();
}

bool isWindowsForm(const std::string& path) {
    return path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':';
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parse(argc, argv, options)) {
        std::fputs(Usage, stderr);
        return ExitBadInput;
    }

    const std::string programHost = platform::programFileHostPath();
    // Without --ini, the settings file that the window reads too.
    std::string iniHost = options.ini;
    if (iniHost.empty())
        iniHost = stored::settingsHostPathOf(stored::windowProgramBeside(programHost));
    iniHost = std::filesystem::absolute(iniHost).lexically_normal().string();
    run::ConsoleDialogs dialogs(options.answer);
    // A pipe or a device in place of the settings file would make the run wait on it for ever.
    std::error_code ec;
    const auto iniStatus = std::filesystem::status(iniHost, ec);
    if (!ec && std::filesystem::exists(iniStatus) && !std::filesystem::is_regular_file(iniStatus)) {
        dialogs.message(platform::MsgKind::Error,
                        iniHost + ": " + platform::winErrorText(platform::WinError::AccessDenied));
        return ExitBadInput;
    }

    const auto programDrives = platform::programDriveMap(iniHost);
    platform::installDriveMap(programDrives.map);
    for (const auto& warning : programDrives.warnings)
        std::fprintf(stderr, "Warning: %s\n", warning.c_str());
    // The settings file's folder stands for the program's folder, as in the window. Every
    // section of the file is read by its host path: a settings file on no drive still gives its
    // allowed drive, default destination and log location.
    const auto iniWin = platform::toWindowsPath(iniHost);
    const auto programWin = platform::toWindowsPath(programHost);
    stored::readSettingsHost(TSettings,
                             stored::programDirOf(iniWin ? *iniWin
                                                         : programWin.value_or("C:\\vekrun")),
                             iniHost);

    std::string projectPath = options.project;
    if (!isWindowsForm(projectPath)) {
        const auto win = platform::toWindowsPath(
            std::filesystem::absolute(projectPath).lexically_normal().string());
        if (!win) {
            dialogs.message(platform::MsgKind::Error,
                            projectPath + " lies on no drive. Unable to run project.");
            return ExitBadInput;
        }
        projectPath = *win;
    }

    if (!platform::fileExists(projectPath)) {
        toolkit::errormsg(dialogs, projectPath + " does not exist!! Unable to run project.");
        return ExitBadInput;
    }
    stored::ProjectFile project;
    const auto error = stored::ProjectFile::read(projectPath, project);
    if (!platform::succeeded(error)) {
        toolkit::errormsg(dialogs, platform::winErrorText(error));
        return ExitBadInput;
    }
    if (!project.isProject()) {
        toolkit::errormsg(dialogs,
                          projectPath + " Invalid VEK-project file!! Unable to run project.");
        return ExitBadInput;
    }
    const std::string destdrive =
        run::effectiveDestdrive(project.destdrive(), TSettings.defaultdest);
    std::vector<std::string> sources;
    std::vector<std::string> destinations;
    for (const auto& item : project.items()) {
        const auto destination = stored::destpathof(item, destdrive, TSettings.defaultdest);
        if (!destination) {
            toolkit::errormsg(dialogs, "Fatal error: Incorrect source path!");
            return ExitBadInput;
        }
        sources.push_back(item);
        destinations.push_back(*destination);
    }

    static char outBuffer[1 << 16];
    std::setvbuf(stdout, outBuffer, _IOFBF, sizeof outBuffer);
    run::ConsoleHost::catchInterrupt();
    run::ConsoleHost host(dialogs, options.volume, options.log, stdout);
    run::RunEngine engine(host);
    runwide.pastemode = false;
    const run::RunOutcome outcome = engine.run(projectPath, sources, destinations);
    std::fflush(stdout);
    if (outcome != run::RunOutcome::Completed)
        return ExitNotCompleted;
    return engine.unreadableFolders() > 0 ? ExitCompletedWithGaps : ExitCompleted;
}
