/*
 * Builds the letter-sorted table of drives in use and answers, in ready sentences, whether a
 * mapping may be added, changed or removed. drivesInUse makes the table; the refusal and overlap
 * functions look letters up in it and give nullopt when nothing stands in the way. The table is
 * handed in on each call and nothing is kept between calls, so an answer is only as fresh as the
 * table. What stands at a folder is asked through a replaceable function, hostKindOf by default.
 */
#include "drives_rules.h"

#include "platform/drive_map.h"

#include <algorithm>
#include <cctype>
#include <sys/stat.h>

namespace app {

namespace {

char upper(char letter) {
    // toupper is undefined for negative values other than EOF, which a plain char above 127 can
    // be, hence the cast to unsigned char.
    return static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
}

std::string drive(char letter) {
    return std::string(1, upper(letter)) + ":";
}

// Raises only the letter searched for, so the table's own letters must be upper case already. The
// pointer leads into the caller's vector and lasts only until that vector changes.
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
    case DriveInUse::Kind::Leaving:
        break;
    }
    return d.folder;
}

// Whether inner is outer or lies below it (both clean host paths).
bool within(const std::string& inner, const std::string& outer) {
    // The '/' after the prefix keeps siblings apart: "/srv/data2" starts with the 9 characters of
    // "/srv/data", but its character at index 9 is '2', so it is not inside. "/" needs its own
    // test, since "/srv" has no second slash at index 1.
    return inner == outer || outer == "/" ||
           (inner.size() > outer.size() && inner.compare(0, outer.size(), outer) == 0 &&
            inner[outer.size()] == '/');
}

bool isLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

} // namespace

std::vector<DriveInUse> drivesInUse(const std::vector<std::pair<char, std::string>>& mappings,
                                    const std::map<char, std::string>& volumes,
                                    const std::function<std::string(char)>& labelOf) {
    // emplace keeps an entry that is already there, so the order of the three steps is the
    // precedence: mapping, host root, volume. With a mapping for C, the host root entry is
    // dropped. The map's key order also gives the result its order from A to Z.
    std::map<char, DriveInUse> byLetter;
    for (const auto& [letter, folder] : mappings)
        byLetter.emplace(upper(letter),
                         DriveInUse{upper(letter), DriveInUse::Kind::Mapping, folder, {}});
    byLetter.emplace('C', DriveInUse{'C', DriveInUse::Kind::HostRoot, "/", {}});
    // labelOf may be empty, which gives an empty label. It is called even for a letter already
    // taken, because the arguments are built before emplace looks.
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
    // stat follows links, so a link to a folder counts as 'd'. Any failure gives 'n', a dangling
    // link or an unsearchable parent folder included.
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
    // Any entry blocks an addition, also a drive that is only waiting to leave.
    if (adding && used)
        return "Drive " + drive(letter) + " is in use already (" + usedFor(*used) +
               "). Choose a free letter, or change that mapping.";
    if (!adding && (!used || used->kind != DriveInUse::Kind::Mapping))
        return "Drive " + drive(letter) +
               " does not stand for a folder you chose; only those can be changed.";
    // A stateLetter of 0 never matches here, since letter has passed isLetter.
    if (!adding && upper(stateLetter) == upper(letter))
        return "Drive " + drive(letter) +
               " holds the program's own files (its settings); its folder cannot be changed "
               "while the program runs. Remove it, and add it anew after the next start.";
    // Must come before the next test: front() on an empty string is undefined.
    if (folder.empty())
        return "Choose a folder for drive " + drive(letter) + ".";
    if (folder.front() != '/')
        return "The folder must be an absolute path such as /srv/data; \"" + folder +
               "\" is relative (\"~\" is not expanded).";
    // The explicit length 3 keeps the NUL in the set; without it the string would end before the
    // NUL.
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

std::optional<std::string> removalRefusal(char letter, const std::vector<DriveInUse>& inUse) {
    const DriveInUse* used = find(inUse, letter);
    // The null test has to stand first. A drive of kind Leaving is refused here as well, so a
    // mapping is not removed twice.
    if (!used || used->kind != DriveInUse::Kind::Mapping)
        return "Drive " + drive(letter) +
               " does not stand for a folder you chose; only those can be removed.";
    return std::nullopt;
}

std::optional<std::string> mappingOverlap(char letter, const std::string& folder,
                                          const std::vector<DriveInUse>& inUse) {
    const std::string mine = mappingFolderText(folder);
    for (const DriveInUse& d : inUse) {
        // Skipping the own letter lets a changed mapping overlap its former folder. A C: that the
        // user mapped has kind Mapping and is compared like the others.
        if (d.letter == upper(letter) || d.kind == DriveInUse::Kind::HostRoot || d.folder.empty())
            continue;
        const std::string other = mappingFolderText(d.folder);
        // Equality is tested first because within also answers true for equal paths. The first
        // overlap in table order is the one reported.
        if (mine == other)
            return "Drive " + drive(letter) + " and drive " + drive(d.letter) +
                   " would both stand for " + mine + ".";
        if (within(mine, other))
            return "The folder " + mine + " lies inside " + drive(d.letter) + " (" + other + ").";
        if (within(other, mine))
            return "The folder " + mine + " holds " + drive(d.letter) + " (" + other + ").";
    }
    return std::nullopt;
}

std::string removalQuestion(const DriveInUse& d) {
    return "Remove drive " + drive(d.letter) + " (" + d.folder + ")? Projects whose items or " +
           "destination are on " + drive(d.letter) + " cannot run until a drive stands for " +
           drive(d.letter) + " again.";
}

} // namespace app
