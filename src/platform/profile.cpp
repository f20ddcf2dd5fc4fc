#include "profile.h"

#include "ascii_text.h"
#include "file_system.h"
#include "host_files.h"

#include <algorithm>
#include <cerrno>

namespace platform {

namespace {

// Names and values lose the spaces and tabs around them, nothing else.
constexpr std::string_view Blanks = " \t";

std::string unquoted(const std::string& s) {
    if (s.size() >= 2 && (s.front() == '"' || s.front() == '\'') && s.back() == s.front())
        return s.substr(1, s.size() - 2);
    return s;
}

// The file's lines without their ends; a UTF-8 byte order mark before the first is skipped.
std::vector<std::string> splitLines(const std::string& text) {
    std::string_view bytes = text;
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
        bytes.remove_prefix(3);
    return textLines(bytes);
}

// "[name]" gives name; anything else nothing.
bool sectionName(const std::string& line, std::string& name) {
    const std::string t = trimmed(line, Blanks);
    if (t.empty() || t.front() != '[')
        return false;
    const auto close = t.find(']');
    name = trimmed(t.substr(1, (close == std::string::npos ? t.size() : close) - 1), Blanks);
    return true;
}

// "key=value" gives both, the key trimmed and the value trimmed and unquoted.
bool keyValue(const std::string& line, std::string& key, std::string& value) {
    const std::string t = trimmed(line, Blanks);
    if (t.empty() || t.front() == ';')
        return false;
    const auto eq = t.find('=');
    if (eq == std::string::npos)
        return false;
    key = trimmed(t.substr(0, eq), Blanks);
    value = unquoted(trimmed(t.substr(eq + 1), Blanks));
    return true;
}

std::string capped(std::string s) {
    if (s.size() > ProfileValueBuffer - 1)
        s.resize(ProfileValueBuffer - 1);
    return s;
}

// Every key=value of the first section named section (the one Windows reads and writes).
std::vector<std::pair<std::string, std::string>>
sectionOf(const std::vector<std::string>& lines, const std::string& section, bool allSections) {
    std::vector<std::pair<std::string, std::string>> out;
    bool inside = false;
    bool seen = false;
    for (const auto& line : lines) {
        std::string name, key, value;
        if (sectionName(line, name)) {
            if (inside && !allSections)
                break;
            inside = equalAZ(name, section) && (allSections || !seen);
            seen = seen || inside;
        } else if (inside && keyValue(line, key, value)) {
            out.emplace_back(key, value);
        }
    }
    return out;
}

bool hasLineBreakOrNul(const std::string& s) {
    return s.find_first_of(std::string("\r\n\0", 3)) != std::string::npos;
}

std::string lookUp(const std::string& text, const std::string& section, const std::string& key,
                   const std::string& defaultValue) {
    for (const auto& [k, v] : sectionOf(splitLines(text), section, false)) {
        if (equalAZ(k, key))
            return capped(v);
    }
    return capped(defaultValue);
}

bool isWritableEntry(const ProfileEntry& e) {
    // A line break in any part would write lines nobody asked for; refuse it.
    return !(trimmed(e.section, Blanks).empty() || trimmed(e.key, Blanks).empty() ||
             hasLineBreakOrNul(e.section) || hasLineBreakOrNul(e.key) ||
             hasLineBreakOrNul(e.value) || e.key.find('=') != std::string::npos ||
             e.section.find(']') != std::string::npos);
}

// Sets one key in the lines, adding its section or the key when missing.
void setEntry(std::vector<std::string>& lines, const ProfileEntry& e) {
    const std::string newLine = e.key + "=" + e.value;
    std::size_t sectionLine = lines.size();
    std::size_t insertAt = lines.size();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string name, k, v;
        if (sectionName(lines[i], name)) {
            if (sectionLine != lines.size())
                break;
            if (equalAZ(name, e.section)) {
                sectionLine = i;
                insertAt = i + 1;
            }
        } else if (sectionLine != lines.size()) {
            if (keyValue(lines[i], k, v) && equalAZ(k, e.key)) {
                lines[i] = newLine;
                return;
            }
            if (!trimmed(lines[i], Blanks).empty())
                insertAt = i + 1; // after the section's last non-blank line
        }
    }
    if (sectionLine == lines.size()) {
        lines.push_back("[" + e.section + "]");
        lines.push_back(newLine);
    } else {
        lines.insert(lines.begin() + static_cast<long>(insertAt), newLine);
    }
}

} // namespace

std::string getPrivateProfileString(const std::string& section, const std::string& key,
                                    const std::string& defaultValue, const std::string& winPath) {
    std::string text;
    if (readWholeFile(winPath, text) != WinError::Success)
        return capped(defaultValue);
    return lookUp(text, section, key, defaultValue);
}

std::string profileValue(const std::string& text, const std::string& section,
                         const std::string& key, const std::string& defaultValue) {
    return lookUp(text, section, key, defaultValue);
}

std::vector<std::pair<std::string, std::string>> profileSection(const std::string& text,
                                                                const std::string& section) {
    return sectionOf(splitLines(text), section, true);
}

std::string getPrivateProfileStringHost(const std::string& section, const std::string& key,
                                        const std::string& defaultValue,
                                        const std::string& hostPath) {
    std::string text;
    if (!readHostFile(hostPath, text).ok())
        return capped(defaultValue);
    return lookUp(text, section, key, defaultValue);
}

WinError writePrivateProfileString(const std::string& section, const std::string& key,
                                   const std::string& value, const std::string& winPath) {
    return writePrivateProfileStrings({ProfileEntry{section, key, value}}, winPath);
}

WinError writePrivateProfileStrings(const std::vector<ProfileEntry>& entries,
                                    const std::string& winPath) {
    for (const auto& e : entries) {
        if (!isWritableEntry(e))
            return WinError::InvalidParameter;
    }
    std::string text;
    if (const auto e = readWholeFile(winPath, text);
        e != WinError::Success && e != WinError::FileNotFound)
        return e; // never overwrite a file that could not be read
    std::vector<std::string> lines = splitLines(text);
    for (const auto& e : entries)
        setEntry(lines, e);
    std::string out;
    for (const auto& line : lines)
        out += line + "\r\n";
    return replaceFileAtomically(winPath, out);
}

std::vector<std::pair<std::string, std::string>>
readProfileSectionHost(const std::string& hostPath, const std::string& section) {
    std::string text;
    if (!readHostFile(hostPath, text).ok())
        return {};
    return sectionOf(splitLines(text), section, true);
}

HostResult setProfileKeyHost(const std::string& hostPath, const std::string& section,
                             const std::vector<std::string>& keyForms,
                             const std::optional<std::string>& value) {
    const bool writable =
        !keyForms.empty() &&
        std::all_of(keyForms.begin(), keyForms.end(), [&](const std::string& key) {
            return isWritableEntry({section, key, value.value_or(std::string())});
        });
    if (!writable)
        return {EINVAL, hostPath};
    std::string text;
    if (const HostResult r = readHostFile(hostPath, text); !r.ok() && r.error != ENOENT)
        return r; // never overwrite a file that could not be read
    std::vector<std::string> out;
    std::size_t placeAt = std::string::npos;    // where the first matching line stood
    std::size_t sectionEnd = std::string::npos; // after the first section's last non-blank line
    bool inside = false;                        // in a section of that name
    bool inFirst = false;                       // in the first of them
    for (const auto& line : splitLines(text)) {
        std::string name, key, v;
        if (sectionName(line, name)) {
            inside = equalAZ(name, section);
            inFirst = inside && sectionEnd == std::string::npos;
            out.push_back(line);
            if (inFirst)
                sectionEnd = out.size();
            continue;
        }
        if (inside && keyValue(line, key, v) &&
            std::any_of(keyForms.begin(), keyForms.end(),
                        [&](const std::string& form) { return equalAZ(form, key); })) {
            if (placeAt == std::string::npos)
                placeAt = out.size();
            continue;
        }
        out.push_back(line);
        if (inFirst && !trimmed(line).empty())
            sectionEnd = out.size();
    }
    if (value) {
        const std::string newLine = keyForms.front() + "=" + *value;
        if (placeAt != std::string::npos) {
            out.insert(out.begin() + static_cast<long>(placeAt), newLine);
        } else if (sectionEnd != std::string::npos) {
            out.insert(out.begin() + static_cast<long>(sectionEnd), newLine);
        } else {
            out.push_back("[" + section + "]");
            out.push_back(newLine);
        }
    }
    std::string bytes;
    for (const auto& line : out)
        bytes += line + "\r\n";
    return replaceHostFile(hostPath, bytes);
}

} // namespace platform
