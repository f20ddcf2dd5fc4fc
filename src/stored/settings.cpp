/*
 * Loads the settings record from profile text and writes it back, with two tables tying section
 * and key names to fields. The three readers, which differ only in where the text comes from, end
 * in fillSettings, which sets every field from the text or its default. writtenEntries lists what
 * is saved, for both the full write and the write of changes. The latter needs a copy of the
 * record as this instance last knew it, to tell its own edits from those of others.
 */
#include "stored/settings.h"
#include "platform/ascii_text.h"

#include "platform/drive_map.h"
#include "platform/file_system.h"
#include "platform/host_files.h"
#include "platform/profile.h"

#include <algorithm>
#include <cerrno>

#include <cstdint>
#include <vector>

// Holds just the member defaults until a caller fills it; the functions below work on the record
// passed to them, not on this one.
stored::Settings TSettings;

namespace stored {

namespace {

// The settings file's keys in the order they are read and written. The default location is
// read as "Default location" and written as "Default Location": keys compare without regard
// to case, so both name one entry.

struct TextKey {
    const char* section;
    const char* keyRead;
    const char* keyWritten;
    // A pointer to member, applied as settings.*field, lets one loop read or write every entry of
    // the table.
    std::string Settings::*field;
};

// A new row is read and written without further code, but its default comes from fillSettings: the
// program's folder unless an exception is added there.
const TextKey TextKeys[] = {
    {"Projects", "Location", "Location", &Settings::projectlocation},
    {"Destination", "Default location", "Default Location", &Settings::defaultdest},
    {"Destination", "Allowed drive", "Allowed drive", &Settings::alloweddrive},
    {"Reporting", "Log location", "Log location", &Settings::loglocation},
    {"Environment", "Picture big background", "Picture big background",
     &Settings::backgroundpicture},
};

struct FlagKey {
    const char* section;
    const char* key;
    bool Settings::*field;
};

const FlagKey FlagKeys[] = {
    {"Explorer", "Enable", &Settings::explorerenabled},
    {"Explorer", "Autoclose", &Settings::autoclose},
    {"Explorer", "Remember source", &Settings::remembersource},
};

constexpr const char* HelpSection = "Help";
constexpr const char* WebsiteKey = "Website";
// This section is read but has no place in writtenEntries, so saving never sets its key; the same
// holds for the two guard keys below.
constexpr const char* PerformanceSection = "Performance";
constexpr const char* ReadAheadKey = "Read ahead";
constexpr const char* CleaningSection = "Cleaning";
constexpr const char* MoveToTrashKey = "Move removed folders to the trash";
constexpr const char* GuardPercentKey = "Guard percent";
constexpr const char* GuardFilesKey = "Guard files";
// More threads than this only wait in line for the same disk.
constexpr int MostReadAheadThreads = 64;

bool isDelimiter(char c) {
    return c == '\\' || c == ':';
}

// A 32-bit integer as the settings file holds it; false when the text is no number.
bool parseInt32(const std::string& text, std::int64_t& out) {
    // A bare "0x" is too short for this branch and falls through to the decimal one, which rejects
    // the "x".
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        std::uint64_t v = 0;
        for (std::size_t i = 2; i < text.size(); ++i) {
            const int d = platform::hexDigitValue(text[i]);
            if (d < 0)
                return false;
            v = v * 16 + static_cast<unsigned>(d);
            // Testing after each digit keeps v far from the 64-bit limit, however long the text
            // is.
            if (v > 0xFFFFFFFFull)
                return false;
        }
        // Hex is taken as unsigned: "0xFFFFFFFF" gives 4294967295, not -1, so callers that need an
        // int must check the upper bound themselves.
        out = static_cast<std::int64_t>(v);
        return true;
    }
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    // Rejects empty text as well as a lone sign. Empty text is what fillSettings passes for a
    // missing key, and this is how the fallback comes into play.
    if (i == text.size())
        return false;
    std::int64_t v = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        v = v * 10 + (text[i] - '0');
        // Lets 2147483648 through for now, since it is valid after a minus sign; the test after
        // the sign is applied refuses it as a positive number.
        if (v > 2147483648LL)
            return false;
    }
    v = negative ? -v : v;
    if (v > 2147483647LL)
        return false;
    out = v;
    return true;
}

} // namespace

std::string programDirOf(const std::string& programFileWinPath) {
    // For "C:\Vek.exe" cut is 2 and the character before it is a delimiter, so three characters
    // stay: "C:\". For "C:\p\Vek.exe" cut is 4 and "C:\p" stays. "C:Vek.exe" gives "C:", and a
    // name without any delimiter gives an empty folder.
    const std::size_t cut = programFileWinPath.find_last_of("\\:");
    if (cut == std::string::npos)
        return std::string();
    std::size_t keep = cut + 1;
    // "C:\Vek.exe" keeps the root's backslash; "C:\p\Vek.exe" drops the one before the name.
    if (cut > 0 && programFileWinPath[cut] == '\\' && !isDelimiter(programFileWinPath[cut - 1]))
        keep = cut;
    return programFileWinPath.substr(0, keep);
}

bool parseFlag(const std::string& text, bool fallback) {
    std::int64_t v = 0;
    // Any number other than zero counts as true, so "2" and "-1" do too, while "yes" gives
    // fallback.
    if (!parseInt32(text, v))
        return fallback;
    return v != 0;
}

namespace {

// A count the settings file holds: a number from 0 up; anything else keeps fallback, so that a
// mistyped limit never turns into no limit.
int countOf(const std::string& text, int fallback) {
    std::int64_t v = 0;
    // The upper bound matters for hex text: "0x80000000" parses as 2147483648, which would not fit
    // in an int.
    if (!parseInt32(text, v) || v < 0 || v > 2147483647LL)
        return fallback;
    return static_cast<int>(v);
}

// Every field from one reading of the file (text; empty for a missing file).
void fillSettings(Settings& settings, const std::string& programdir, const std::string& text) {
    settings.programdir = programdir;
    for (const TextKey& k : TextKeys) {
        std::string fallback;
        // The background picture defaults to empty, the allowed drive to "All", and the remaining
        // three paths to the program's folder.
        if (k.field != &Settings::backgroundpicture)
            fallback = k.field == &Settings::alloweddrive ? "All" : settings.programdir;
        settings.*k.field = platform::profileValue(text, k.section, k.keyRead, fallback);
    }
    for (const FlagKey& k : FlagKeys)
        settings.*k.field = parseFlag(platform::profileValue(text, k.section, k.key, ""), false);
    // Defaults come from a fresh Settings, not from the record being filled, so filling it a
    // second time leaves nothing over from the first.
    settings.website = platform::profileValue(text, HelpSection, WebsiteKey, Settings{}.website);
    if (settings.website == OldWebsitePlaceholder)
        settings.website.clear();
    std::int64_t threads = -1;
    if (!parseInt32(platform::profileValue(text, PerformanceSection, ReadAheadKey, ""), threads) ||
        threads < 0)
        threads = -1;
    // "500" becomes 64 and "0" stays 0, while "-5" and "abc" have already become -1.
    settings.readahead = static_cast<int>(std::min<std::int64_t>(threads, MostReadAheadThreads));
    settings.movetotrash = parseFlag(
        platform::profileValue(text, CleaningSection, MoveToTrashKey, ""), Settings{}.movetotrash);
    settings.guardpercent =
        countOf(platform::profileValue(text, CleaningSection, GuardPercentKey, ""),
                Settings{}.guardpercent);
    settings.guardfiles = countOf(platform::profileValue(text, CleaningSection, GuardFilesKey, ""),
                                  Settings{}.guardfiles);
}

// A missing folder counts like a missing file: both mean that nothing has been saved yet, which is
// no error.
bool isMissing(platform::WinError e) {
    return e == platform::WinError::FileNotFound || e == platform::WinError::PathNotFound;
}

} // namespace

SettingsRead readSettings(Settings& settings, const std::string& programdir,
                          const std::string& iniWinPath) {
    std::string text;
    SettingsRead r;
    const platform::WinError e = platform::readWholeFile(iniWinPath, text);
    if (e != platform::WinError::Success && !isMissing(e)) {
        r.error = e;
        // When the path has no host equivalent, kind stays File and the message falls back on the
        // error's own text.
        if (const auto host = platform::toHostPath(iniWinPath))
            r.kind = platform::hostKindOf(*host);
    }
    // Drops whatever a failed read may have left, so that the fields never mix part of a file with
    // defaults.
    if (e != platform::WinError::Success)
        text.clear();
    fillSettings(settings, programdir, text);
    return r;
}

SettingsRead readSettingsHost(Settings& settings, const std::string& programdir,
                              const std::string& iniHostPath) {
    std::string text;
    SettingsRead r;
    const platform::HostResult got = platform::readHostFile(iniHostPath, text);
    if (!got.ok())
        text.clear();
    // The raw host error is translated first; a missing file becomes Success here, so ok() holds
    // and kind is not looked up.
    r.error = got.ok() ? platform::WinError::Success : settingsReadError(got.error, got.injected);
    if (!r.ok())
        r.kind = platform::hostKindOf(iniHostPath);
    fillSettings(settings, programdir, text);
    return r;
}

void settingsFromText(Settings& settings, const std::string& programdir, const std::string& text) {
    fillSettings(settings, programdir, text);
}

platform::WinError settingsReadError(int error, platform::WinError injected) {
    if (error == 0 || error == ENOENT)
        return platform::WinError::Success;
    // An injected error, when there is one, takes precedence over the translated errno.
    return injected != platform::WinError::Success ? injected : platform::winErrorFromErrno(error);
}

std::string settingsReadErrorText(const std::string& shownPath, platform::WinError error,
                                  platform::HostKind kind) {
    std::string why;
    switch (kind) {
    case platform::HostKind::Folder:
        why = "it is a folder, not a file";
        break;
    case platform::HostKind::Fifo:
        why = "it is a named pipe (FIFO), not a file";
        break;
    case platform::HostKind::Socket:
        why = "it is a socket, not a file";
        break;
    case platform::HostKind::Device:
        why = "it is a device, not a file";
        break;
    case platform::HostKind::Missing:
    case platform::HostKind::File:
        why = platform::winErrorText(error);
        break;
    }
    return "Unable to read the settings file " + shownPath + " (" + why + ")!";
}

platform::ReadAheadSettings readAheadOf(const Settings& settings) {
    platform::ReadAheadSettings r;
    // Zero is passed on, as it turns the read-ahead off; only a negative value leaves the
    // platform's default thread count.
    if (settings.readahead >= 0)
        r.threads = settings.readahead;
    return r;
}

namespace {

// The entries written, in their order.
std::vector<platform::ProfileEntry> writtenEntries(const Settings& settings) {
    std::vector<platform::ProfileEntry> entries;
    for (const TextKey& k : TextKeys)
        entries.push_back({k.section, k.keyWritten, settings.*k.field});
    for (const FlagKey& k : FlagKeys)
        entries.push_back({k.section, k.key, settings.*k.field ? "1" : "0"});
    entries.push_back({HelpSection, WebsiteKey, settings.website});
    entries.push_back({CleaningSection, MoveToTrashKey, settings.movetotrash ? "1" : "0"});
    return entries;
}

bool hasKey(const std::string& text, const std::string& section, const std::string& key) {
    // Names compare without regard to case, so a file holding "Default location" already has
    // "Default Location" and gets no needless write.
    for (const auto& [name, value] : platform::profileSection(text, section))
        if (platform::equalAZ(name, key))
            return true;
    return false;
}

} // namespace

platform::WinError writeSettings(const Settings& settings, const std::string& iniWinPath) {
    return platform::writePrivateProfileStrings(writtenEntries(settings), iniWinPath);
}

platform::WinError writeSettingsChanges(const Settings& known, const Settings& now,
                                        const std::string& iniWinPath) {
    std::string text;
    // A missing file leaves text empty; hasKey then finds nothing, and every entry is written.
    if (const auto e = platform::readWholeFile(iniWinPath, text);
        e != platform::WinError::Success && !isMissing(e))
        return e; // a file that cannot be read is never written
    const auto before = writtenEntries(known);
    const auto after = writtenEntries(now);
    std::vector<platform::ProfileEntry> changed;
    // Comparing by index works because both lists come from writtenEntries, which gives the same
    // keys in the same order for any record. If only Autoclose changed and the file has all the
    // keys, one entry is written.
    for (std::size_t i = 0; i < after.size(); ++i)
        if (after[i].value != before[i].value || !hasKey(text, after[i].section, after[i].key))
            changed.push_back(after[i]);
    if (changed.empty())
        return platform::WinError::Success;
    return platform::writePrivateProfileStrings(changed, iniWinPath);
}

} // namespace stored
