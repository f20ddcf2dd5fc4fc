#pragma once
#include "platform/host_files.h"
#include "platform/read_ahead.h"
#include "platform/win_error.h"

#include <string>

namespace stored {

// The settings record: read from the settings file at start, written at close; the rest of
// the program reads and changes it in memory.
struct Settings {
    std::string programdir; // not stored in the file
    std::string projectlocation;
    std::string defaultdest;
    std::string alloweddrive;
    std::string loglocation;
    std::string backgroundpicture;
    bool explorerenabled = false;
    bool autoclose = false;
    bool remembersource = false;
    // Extra key [Help] Website: what "Go to website" opens; empty for the program's help page.
    std::string website;
    // Extra key [Performance] Read ahead, read only: the threads with which the folder walks read
    // ahead; 0 turns the read-ahead off, -1 (no key, or no number) keeps the default.
    int readahead = -1;
    // [Cleaning] "Move removed folders to the trash": a superfluous folder with a file below it
    // goes to the desktop trash instead of being removed for good. Written at close.
    bool movetotrash = true;
    // [Cleaning] "Guard percent" and "Guard files", read only: an item's cleaning asks first when
    // it would remove more than this share (in percent) of the mirror's folders, or more than
    // this many of the user's files.
    int guardpercent = 50;
    int guardfiles = 1000;
};

// The folder part of a program file path as Windows gives it: no trailing backslash, except
// that a drive root keeps its backslash ("C:\").
std::string programDirOf(const std::string& programFileWinPath);
// The address earlier builds wrote as the website before the help page took its place; read
// back as empty, so that the command opens the help page.
inline constexpr const char* OldWebsitePlaceholder = "https://vekador.example.org";

// A flag as the settings file holds it: "0x"/"0X" + hex when longer than two characters,
// else decimal; non-zero is true; anything that is no number gives fallback.
bool parseFlag(const std::string& text, bool fallback);

// How a reading of the settings file went: error is Success when every field came from the
// file or, for a missing file, section or key, from its default.
struct SettingsRead {
    platform::WinError error = platform::WinError::Success;
    // What is there in place of a file when the read failed (File when it is a file).
    platform::HostKind kind = platform::HostKind::File;
    [[nodiscard]] bool ok() const { return error == platform::WinError::Success; }
};

// Fills every stored field from the file (defaults for what is missing) after setting
// programdir: the folder that keeps the program's files (see state_folder.h), whose Windows
// path is the default of the three locations. Applying it to a window is the window's business.
// The file is read once, whole; a file that is there but cannot be read gives its error and
// leaves every field as the defaults have it, so that a caller refuses rather than go on with
// a limit (the allowed drive above all) silently dropped.
SettingsRead readSettings(Settings& settings, const std::string& programdir,
                          const std::string& iniWinPath);
// The same from a settings file given by its host path, which need not lie on any drive.
SettingsRead readSettingsHost(Settings& settings, const std::string& programdir,
                              const std::string& iniHostPath);
// Every field from the text of a settings file read once by the caller (empty for a missing
// file), for a program that takes other sections from the same reading.
void settingsFromText(Settings& settings, const std::string& programdir, const std::string& text);
// The error of a settings file's host reading (Success for a missing file).
platform::WinError settingsReadError(int error, platform::WinError injected);
// The text that tells the user a settings file could not be read.
// A folder, pipe, socket or device in place of the file is named as such in place of the error.
std::string settingsReadErrorText(const std::string& shownPath, platform::WinError error,
                                  platform::HostKind kind = platform::HostKind::File);

// The read-ahead the settings ask for, over the default one.
platform::ReadAheadSettings readAheadOf(const Settings& settings);

// Writes the eight keys in order, then the website and the trash flag, all in one replacement of
// the file: on a refused write the file keeps every old value, never a mix of old and new.
[[nodiscard]] platform::WinError writeSettings(const Settings& settings,
                                               const std::string& iniWinPath);

// What a program that has the settings in memory writes at its close, when another instance
// of the program may have written the same file meanwhile: only the keys whose value differs
// from known (what this instance read, or wrote since) and the keys the file lacks, set in the
// file as it is on disk now, in one replacement. A key this instance never changed keeps what
// another instance wrote. Nothing to write leaves the file untouched.
[[nodiscard]] platform::WinError writeSettingsChanges(const Settings& known, const Settings& now,
                                                      const std::string& iniWinPath);

} // namespace stored

// The one process-wide settings record.
extern stored::Settings TSettings;
