#include "drives_rules.h"

#include "platform/drive_map.h"

#include <algorithm>
#include <cctype>
#include <sys/stat.h>

namespace app {

namespace {

char upper(char letter) {
    return static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
}

std::string drive(char letter) {
    return std::string(1, upper(letter)) + ":";
}

const DriveInUse* find(const std::vector<DriveInUse>& inUse, char letter) {
    const auto it = std::find_if(inUse.begin(), inUse.end(),
                                 [&](const DriveInUse& d) { return d.letter == upper(letter); });
    return it == inUse.end() ? nullptr : &*it;
}

std::string usedFor(const DriveInUse& d) {
    switch (d.kind) {
    case DriveInUse::Kind::HostRoot:
        return "the host root /";
    case DriveInUse::Kind::Volume:
        return "the volume mounted at " + d.folder;
    case DriveInUse::Kind::Mapping:
        break;
    }
    return d.folder;
}

bool isLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

} // namespace

std::vector<DriveInUse> drivesInUse(const std::vector<std::pair<char, std::string>>& mappings,
                                    const std::map<char, std::string>& volumes,
                                    const std::function<std::string(char)>& labelOf) {
    std::map<char, DriveInUse> byLetter;
    for (const auto& [letter, folder] : mappings)
        byLetter.emplace(upper(letter),
                         DriveInUse{upper(letter), DriveInUse::Kind::Mapping, folder, {}});
    byLetter.emplace('C', DriveInUse{'C', DriveInUse::Kind::HostRoot, "/", {}});
    for (const auto& [letter, mountPoint] : volumes)
        byLetter.emplace(upper(letter),
                         DriveInUse{upper(letter), DriveInUse::Kind::Volume, mountPoint,
                                    labelOf ? labelOf(upper(letter)) : std::string()});
    std::vector<DriveInUse> out;
    for (auto& [letter, d] : byLetter)
        out.push_back(std::move(d));
    return out;
}

char hostKindOf(const std::string& hostPath) {
    struct stat st {};
    if (::stat(hostPath.c_str(), &st) != 0)
        return 'n';
    return S_ISDIR(st.st_mode) ? 'd' : 'f';
}

std::string mappingFolderText(const std::string& folder) {
    return platform::normalHostPath(folder);
}

std::optional<std::string> mappingRefusal(char letter, const std::string& folder, bool adding,
                                          const std::vector<DriveInUse>& inUse, char stateLetter,
                                          const HostKindOf& kindOf) {
    if (!isLetter(letter))
        return std::string("Choose a drive letter from A to Z.");
    const DriveInUse* used = find(inUse, letter);
    if (adding && used)
        return "Drive " + drive(letter) + " is in use already (" + usedFor(*used) +
               "). Choose a free letter, or change that mapping.";
    if (!adding && (!used || used->kind != DriveInUse::Kind::Mapping))
        return "Drive " + drive(letter) +
               " is not one of your [Drives] mappings; only those can be changed.";
    if (!adding && upper(stateLetter) == upper(letter))
        return "Drive " + drive(letter) +
               " holds the program's own files (its settings); its folder cannot be changed "
               "while the program runs.";
    if (folder.empty())
        return "Choose a folder for drive " + drive(letter) + ".";
    if (folder.front() != '/')
        return "The folder must be an absolute path such as /srv/data; \"" + folder +
               "\" is relative (\"~\" is not expanded).";
    if (folder.find_first_of(std::string("\r\n\0", 3)) != std::string::npos)
        return std::string("The folder's name holds a line break; it cannot be written.");
    switch (kindOf(folder)) {
    case 'd':
        return std::nullopt;
    case 'f':
        return folder + " is not a folder.";
    default:
        return "The folder " + folder + " does not exist.";
    }
}

std::optional<std::string> removalRefusal(char letter, const std::vector<DriveInUse>& inUse,
                                          char stateLetter) {
    const DriveInUse* used = find(inUse, letter);
    if (!used || used->kind != DriveInUse::Kind::Mapping)
        return "Drive " + drive(letter) +
               " is not one of your [Drives] mappings; only those can be removed.";
    if (upper(stateLetter) == upper(letter))
        return "Drive " + drive(letter) +
               " holds the program's own files (its settings); it cannot be removed while the "
               "program runs.";
    return std::nullopt;
}

} // namespace app
