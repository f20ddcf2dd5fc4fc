// vekrun: runs a project without a window, for unattended and scheduled runs.
#include "console_host.h"
#include "platform/desktop.h"
#include "platform/drive_map.h"
#include "platform/file_system.h"
#include "platform/folder_handle.h"
#include "platform/host_files.h"
#include "platform/program_drives.h"
#include "platform/read_ahead.h"
#include "run_engine.h"
#include "run_project.h"
#include "run_state.h"
#include "stored/settings.h"
#include "stored/state_folder.h"

#include <QCommandLineParser>
#include <QStringList>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

// Builds for the tests set this; the installed program has no test hooks.
#ifndef VEKRUN_TEST_HOOKS
#define VEKRUN_TEST_HOOKS 0
#endif

namespace {

// With the test hooks, VEKRUN_TEST_PAUSE (any non-empty value) holds the run at its first
// folder until a signal comes, so that a test can stop it there; VEKRUN_TEST_HOLD=n holds it
// at its nth folder until SIGUSR1, so that a test can change the disk there.
constexpr bool TestHooks = VEKRUN_TEST_HOOKS != 0;

// The exit statuses, as the README's table gives them.
constexpr int ExitCompleted = 0;
constexpr int ExitRefused = 1; // refused before anything was made
constexpr int ExitBadInput = 2;
// Completed, but some folders could not be read, a mount point was left uncleaned, a
// superfluous folder could not be removed (or was kept out of the trash), the guard skipped
// an item, or the source changed while the run was at it (an item or folders left for the next
// run).
constexpr int ExitCompletedWithGaps = 3;
constexpr int ExitEndedEarly = 4; // a fatal error or a "No" answer
constexpr int ExitStopped = 5;    // the user or a signal stopped it

struct Options {
    std::string ini;
    run::RunOptions run; // volume, log, dry run, trash
    bool answer = false;
    int readAhead = -1; // threads; 0 off, -1 as the settings file says
    std::string project;
};

// Arguments are taken byte for byte (as Latin-1), so that a host path in any encoding comes
// back unchanged.
QString argText(const char* arg) {
    return QString::fromLatin1(arg);
}
std::string bytesOf(const QString& text) {
    return text.toLatin1().toStdString();
}

enum class Parsed { Run, Printed, Bad };

Parsed parse(int argc, char** argv, Options& options) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Runs a Vekador project without a window: mirrors the folder structure of its source\n"
        "folders to its destination, without copying any file.");
    const QCommandLineOption help({"h", "help"}, "Print this text and end.");
    const QCommandLineOption version("version", "Print the version and end.");
    const QCommandLineOption ini("ini", "The settings file to use (a host path).", "FILE");
    const QCommandLineOption volume(
        "volume", "Which report lines are printed and logged: none, normal (default) or extended.",
        "none|normal|extended");
    const QCommandLineOption noLog("no-log", "Leave the run log alone.");
    const QCommandLineOption dryRun(
        "dry-run", "Create and remove nothing, and leave the run log alone: report each folder "
                   "the run would create, and each it would remove with what is in it, and the "
                   "totals. The guard asks nothing in a dry run.");
    const QCommandLineOption answer(
        "answer",
        "The answer to every Yes/No question of the run (default no): the guard's before a "
        "mass removal and whether to remove for good what the trash cannot take among them.",
        "yes|no");
    const QCommandLineOption noTrash(
        "no-trash", "Remove superfluous folders for good in this run, also when the settings file "
                    "moves them to the trash ([Cleaning] Move removed folders to the trash).");
    const QCommandLineOption noReadAhead(
        "no-read-ahead", "Read the folders one at a time as the walks come to them, without "
                         "the threads that read ahead (same as --read-ahead 0).");
    const QCommandLineOption readAhead(
        "read-ahead",
        "The threads that read folders ahead of the walks (0 turns the read-ahead off); "
        "default: the settings file's [Performance] Read ahead, else 16.",
        "N");
    for (const auto& option :
         {help, version, ini, volume, noLog, dryRun, answer, noTrash, noReadAhead, readAhead})
        parser.addOption(option);
    parser.addPositionalArgument("PROJECT.vek",
                                 "The project file, as a host path or a Windows path.");

    QStringList arguments{"vekrun"};
    for (int i = 1; i < argc; ++i)
        arguments << argText(argv[i]);
    auto bad = [](const QString& why) {
        std::fprintf(stderr, "vekrun: %s\nTry 'vekrun --help' for more.\n", bytesOf(why).c_str());
        return Parsed::Bad;
    };
    if (!parser.parse(arguments))
        return bad(parser.errorText());
    if (parser.isSet(help)) {
        // Without an application object the parser cannot know the program's name.
        std::fputs(bytesOf(parser.helpText().replace("<executable_name>", "vekrun")).c_str(),
                   stdout);
        std::fputs(
            "\nExit status: 0 completed; 1 refused before anything was made; 2 bad arguments or\n"
            "an unreadable project or settings file; 3 completed, but some folders could not be\n"
            "read, a mount point was not cleaned, a superfluous folder could not be removed or\n"
            "the guard kept an item's mirror, or a source changed during the run and what it\n"
            "touched was left for the next run; 4 ended early by a fatal error or a No answer;\n"
            "5 stopped by the user or a signal.\n"
            "\nOn a terminal, standard error shows one status line while the run goes on: folders\n"
            "done (of those of the last run), removed, added and the time elapsed.\n",
            stdout);
        return Parsed::Printed;
    }
    if (parser.isSet(version)) {
        std::fputs("vekrun " VEK_VERSION "\n", stdout);
        return Parsed::Printed;
    }
    if (parser.isSet(ini))
        options.ini = bytesOf(parser.value(ini));
    if (parser.isSet(volume)) {
        const QString v = parser.value(volume);
        if (v == "none")
            options.run.volume = run::Volume::None;
        else if (v == "normal")
            options.run.volume = run::Volume::Normal;
        else if (v == "extended")
            options.run.volume = run::Volume::Extended;
        else
            return bad("--volume takes none, normal or extended, not '" + v + "'.");
    }
    options.run.dryRun = parser.isSet(dryRun);
    options.run.trash = !parser.isSet(noTrash);
    // A preview is no run: the log, which holds the runs, is left alone.
    options.run.log = !parser.isSet(noLog) && !options.run.dryRun;
    if (parser.isSet(answer)) {
        const QString v = parser.value(answer);
        if (v != "yes" && v != "no")
            return bad("--answer takes yes or no, not '" + v + "'.");
        options.answer = v == "yes";
    }
    if (parser.isSet(readAhead)) {
        bool ok = false;
        const int n = parser.value(readAhead).toInt(&ok);
        if (!ok || n < 0 || n > 64)
            return bad("--read-ahead takes a number from 0 to 64, not '" + parser.value(readAhead) +
                       "'.");
        options.readAhead = n;
    }
    if (parser.isSet(noReadAhead))
        options.readAhead = 0;
    const QStringList positional = parser.positionalArguments();
    if (positional.isEmpty())
        return bad("No project file given.");
    if (positional.size() > 1)
        return bad("One project file only, not '" + positional.join("' '") + "'.");
    if (positional.front().isEmpty())
        return bad("The project file's name is empty.");
    options.project = bytesOf(positional.front());
    return Parsed::Run;
}

bool isWindowsForm(const std::string& path) {
    return path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':';
}

} // namespace

int main(int argc, char** argv) {
    platform::raiseDescriptorLimit();
    Options options;
    switch (parse(argc, argv, options)) {
    case Parsed::Printed:
        return ExitCompleted;
    case Parsed::Bad:
        return ExitBadInput;
    case Parsed::Run:
        break;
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
                        stored::settingsReadErrorText(iniHost, platform::WinError::AccessDenied,
                                                      platform::hostKindOf(iniHost)) +
                            " Nothing is run.");
        return ExitBadInput;
    }
    // The settings file is read once, whole: its drives and its settings come from that one
    // reading, and a reading that fails is a refusal, never a default in place of a limit.
    std::string iniText;
    const platform::HostResult iniRead = platform::readHostFile(iniHost, iniText);
    // A settings file named on the command line must be there: without it the run would go on
    // with the defaults and fail later for another reason.
    if (!options.ini.empty() && !iniRead.ok()) {
        dialogs.message(platform::MsgKind::Error,
                        "The settings file " + iniHost +
                            " cannot be read: " + std::strerror(iniRead.error) + ".");
        return ExitBadInput;
    }
    if (const auto e = stored::settingsReadError(iniRead.error, iniRead.injected);
        !platform::succeeded(e)) {
        dialogs.message(platform::MsgKind::Error,
                        stored::settingsReadErrorText(iniHost, e) + " Nothing is run.");
        return ExitBadInput;
    }
    if (!iniRead.ok())
        iniText.clear();
    // A dry run writes nothing anywhere: the letters of new volumes are not kept.
    const auto programDrives = platform::programDriveMap(
        platform::drivesSectionOf(iniText), stored::driveLettersHostFile(), options.run.dryRun);
    platform::installDriveMap(programDrives.map);
    for (const auto& warning : programDrives.warnings)
        std::fprintf(stderr, "Warning: %s\n", warning.c_str());
    // The settings file's folder stands for the program's folder, as in the window. Every
    // section of the file is read by its host path: a settings file on no drive still gives its
    // allowed drive, default destination and log location.
    const auto iniWin = platform::toWindowsPath(iniHost);
    const auto programWin = platform::toWindowsPath(programHost);
    stored::settingsFromText(
        TSettings, stored::programDirOf(iniWin ? *iniWin : programWin.value_or("C:\\vekrun")),
        iniText);
    platform::ReadAheadSettings readAhead = stored::readAheadOf(TSettings);
    if (options.readAhead >= 0)
        readAhead.threads = options.readAhead;
    platform::setReadAheadSettings(readAhead);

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

    const auto project = run::loadRunProject(dialogs, projectPath);
    if (!project)
        return ExitBadInput;

    // The host flushes: per line on a terminal, per folder otherwise.
    static char outBuffer[1 << 16];
    std::setvbuf(stdout, outBuffer, _IOFBF, sizeof outBuffer);
    run::ConsoleHost::catchInterrupt();
    run::ConsoleHost host(dialogs, stdout);
    if constexpr (TestHooks) {
        if (const char* pause = std::getenv("VEKRUN_TEST_PAUSE"); pause && *pause)
            host.pauseAtFirstFolder();
        if (const char* hold = std::getenv("VEKRUN_TEST_HOLD"); hold && *hold)
            host.holdAt(std::strtol(hold, nullptr, 10));
    }
    run::RunEngine engine(host);
    engine.setOptions(options.run);
    runwide.pastemode = false;
    const run::RunOutcome outcome =
        engine.run(projectPath, project->sources, project->destinations);
    host.flush();
    switch (outcome) {
    case run::RunOutcome::Completed:
        return engine.unreadableFolders() > 0 || engine.notRemovedFolders() > 0 ||
                       engine.skippedItems() > 0 || engine.itemsLeft() > 0 ||
                       engine.foldersLeft() > 0
                   ? ExitCompletedWithGaps
                   : ExitCompleted;
    case run::RunOutcome::SourceMissing:
    case run::RunOutcome::Forbidden:
    case run::RunOutcome::Refused:
        return ExitRefused;
    case run::RunOutcome::ProjectUnreadable:
        return ExitBadInput;
    case run::RunOutcome::EndedEarly:
        return ExitEndedEarly;
    case run::RunOutcome::Stopped:
        return ExitStopped;
    }
    return ExitEndedEarly;
}
