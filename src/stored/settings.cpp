#include "stored/settings.h"
#include "platform/ascii_text.h"

#include "platform/profile.h"

#include <algorithm>
#include <cstdint>
#include <vector>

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
    std::string Settings::*field;
};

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
constexpr const char* PerformanceSection = "Performance";
constexpr const char* ReadAheadKey = "Read ahead";
// More threads than this only wait in line for the same disk.
constexpr int MostReadAheadThreads = 64;

bool isDelimiter(char c) {
    return c == '\\' || c == ':';
}

// A 32-bit integer as the settings file holds it; false when the text is no number.
bool parseInt32(const std::string& text, std::int64_t& out) {
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        std::uint64_t v = 0;
        for (std::size_t i = 2; i < text.size(); ++i) {
            const int d = platform::hexDigitValue(text[i]);
            if (d < 0)
                return false;
            v = v * 16 + static_cast<unsigned>(d);
            if (v > 0xFFFFFFFFull)
                return false;
        }
        out = static_cast<std::int64_t>(v);
        return true;
    }
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    if (i == text.size())
        return false;
    std::int64_t v = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        v = v * 10 + (text[i] - '0');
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
    if (!parseInt32(text, v))
        return fallback;
    return v != 0;
}

namespace {

template <typename Lookup>
void readSettingsWith(Settings& settings, const std::string& programdir, const Lookup& lookUp) {
    settings.programdir = programdir;
    for (const TextKey& k : TextKeys) {
        std::string fallback;
        if (k.field != &Settings::backgroundpicture)
            fallback = k.field == &Settings::alloweddrive ? "All" : settings.programdir;
        settings.*k.field = lookUp(k.section, k.keyRead, fallback);
    }
    for (const FlagKey& k : FlagKeys)
        settings.*k.field = parseFlag(lookUp(k.section, k.key, ""), false);
    settings.website = lookUp(HelpSection, WebsiteKey, Settings{}.website);
    if (settings.website == OldWebsitePlaceholder)
        settings.website.clear();
    std::int64_t threads = -1;
    if (!parseInt32(lookUp(PerformanceSection, ReadAheadKey, ""), threads) || threads < 0)
        threads = -1;
    settings.readahead = static_cast<int>(std::min<std::int64_t>(threads, MostReadAheadThreads));
}

} // namespace

void readSettings(Settings& settings, const std::string& programdir,
                  const std::string& iniWinPath) {
    readSettingsWith(settings, programdir,
                     [&](const char* section, const char* key, const std::string& fallback) {
                         return platform::getPrivateProfileString(section, key, fallback,
                                                                  iniWinPath);
                     });
}

void readSettingsHost(Settings& settings, const std::string& programdir,
                      const std::string& iniHostPath) {
    readSettingsWith(settings, programdir,
                     [&](const char* section, const char* key, const std::string& fallback) {
                         return platform::getPrivateProfileStringHost(section, key, fallback,
                                                                      iniHostPath);
                     });
}

platform::ReadAheadSettings readAheadOf(const Settings& settings) {
    platform::ReadAheadSettings r;
    if (settings.readahead >= 0)
        r.threads = settings.readahead;
    return r;
}

platform::WinError writeSettings(const Settings& settings, const std::string& iniWinPath) {
    std::vector<platform::ProfileEntry> entries;
    for (const TextKey& k : TextKeys)
        entries.push_back({k.section, k.keyWritten, settings.*k.field});
    for (const FlagKey& k : FlagKeys)
        entries.push_back({k.section, k.key, settings.*k.field ? "1" : "0"});
    entries.push_back({HelpSection, WebsiteKey, settings.website});
    return platform::writePrivateProfileStrings(entries, iniWinPath);
}

} // namespace stored
