#include "program_drives.h"

#include "profile.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <set>

namespace platform {

namespace {

std::string lineText(const std::string& key, const std::string& value) {
    return "The [Drives] line \"" + key + "=" + value + "\" is not used: ";
}

// A drive's folder as it is in force: the line's folder with every link in it resolved now, once
// (from here on the drive stands for that folder, wherever the link may later lead); a folder
// that does not exist yet stays as written, lexically clean.
std::string resolvedOnce(const std::string& folder) {
    const std::string clean = normalHostPath(folder);
    char* resolved = ::realpath(clean.c_str(), nullptr);
    if (resolved == nullptr)
        return clean;
    std::string out = resolved;
    std::free(resolved);
    return out;
}

// Letters a volume may not get: C: and those the section maps.
std::array<bool, 26> takenLetters(const DrivesSection& section) {
    std::array<bool, 26> taken{};
    taken['C' - 'A'] = true;
    for (const auto& [letter, root] : section.letters)
        taken[static_cast<std::size_t>(letter - 'A')] = true;
    return taken;
}

// The visible volume mounts the section does not name, in mount-point order; a volume mounted
// twice keeps its first.
std::vector<MountEntry> volumeMounts(const DrivesSection& section,
                                     const std::vector<MountEntry>& mounts) {
    std::map<std::string, MountEntry> byPoint;
    for (const auto& e : visibleMounts(mounts)) {
        if (!isVolumeMountPoint(e.mountPoint))
            continue;
        const bool named = std::any_of(section.letters.begin(), section.letters.end(),
                                       [&](const auto& l) { return l.second == e.mountPoint; });
        if (!named)
            byPoint[e.mountPoint] = e;
    }
    std::vector<MountEntry> out;
    std::set<std::string> keys;
    for (auto& [point, e] : byPoint)
        if (keys.insert(volumeKey(e)).second)
            out.push_back(std::move(e));
    return out;
}

} // namespace

DrivesSection readDrivesSection(const std::string& settingsHostPath) {
    DrivesSection section;
    for (const auto& [key, value] : readProfileSectionHost(settingsHostPath, "Drives")) {
        const bool letterKey = (key.size() == 1 || (key.size() == 2 && key[1] == ':')) &&
                               std::isalpha(static_cast<unsigned char>(key[0])) &&
                               static_cast<unsigned char>(key[0]) < 128;
        if (!letterKey) {
            section.warnings.push_back(lineText(key, value) +
                                       "the key must be a drive letter (E or E:).");
            continue;
        }
        const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(key[0])));
        if (value.empty() || value.front() != '/') {
            section.warnings.push_back(
                lineText(key, value) +
                "the folder must be an absolute host path such as /srv/data (\"~\" and relative "
                "folders are not expanded).");
            continue;
        }
        const bool mapped = std::any_of(section.letters.begin(), section.letters.end(),
                                        [&](const auto& l) { return l.first == letter; });
        if (mapped) {
            section.warnings.push_back(lineText(key, value) + "an earlier line maps " +
                                       std::string(1, letter) + ":.");
            continue;
        }
        section.letters.emplace_back(letter, resolvedOnce(value));
    }
    return section;
}

HostResult writeDriveMapping(const std::string& settingsHostPath, char letter,
                             const std::optional<std::string>& hostFolder) {
    const std::string key(1, static_cast<char>(std::toupper(static_cast<unsigned char>(letter))));
    return setProfileKeyHost(settingsHostPath, "Drives", {key, key + ":"}, hostFolder);
}

VolumeLetters assignVolumeLetters(const DrivesSection& section,
                                  const std::vector<MountEntry>& mounts,
                                  const DriveLetterStore& store) {
    VolumeLetters out;
    const auto volumes = volumeMounts(section, mounts);
    if (volumes.empty())
        return out;
    const auto taken = takenLetters(section);
    std::vector<std::string> unlettered; // new volumes that found no letter

    LetterReservations letters;
    const auto result = store.update(
        [&](LetterReservations& reserved) {
            bool changed = false;
            for (const auto& v : volumes) {
                const std::string key = volumeKey(v);
                const bool known = std::any_of(reserved.begin(), reserved.end(),
                                               [&](const auto& r) { return r.second == key; });
                if (known)
                    continue;
                char free = 0;
                for (char c = 'D'; c <= 'Z' && !free; ++c)
                    if (!taken[static_cast<std::size_t>(c - 'A')] && !reserved.count(c))
                        free = c;
                if (!free) {
                    unlettered.push_back(v.mountPoint);
                    continue;
                }
                reserved[free] = key;
                changed = true;
            }
            return changed;
        },
        letters);

    // Without the store no letter can be trusted to name the same volume as before.
    if (!result.loaded) {
        out.warnings.push_back("The drive letter store cannot be read (" + result.problem +
                               "); mounted volumes get no drive letter until it is mended.");
        return out;
    }
    if (!succeeded(result.error))
        out.warnings.push_back("The drive letter store cannot be written (" + result.problem +
                               "); new volumes get no drive letter.");
    for (const auto& point : unlettered)
        out.warnings.push_back("No drive letter is left for the volume mounted at " + point + ".");

    for (const auto& v : volumes) {
        const std::string key = volumeKey(v);
        for (const auto& [letter, reservedKey] : letters) {
            if (reservedKey != key)
                continue;
            if (taken[static_cast<std::size_t>(letter - 'A')])
                out.warnings.push_back("Drive " + std::string(1, letter) +
                                       ": is kept for the volume mounted at " + v.mountPoint +
                                       ", but the [Drives] section maps it; that volume has no "
                                       "drive letter.");
            else
                out.roots[letter] = v.mountPoint;
            break;
        }
    }
    return out;
}

ProgramDrives programDriveMap(const DrivesSection& section, const std::vector<MountEntry>& mounts,
                              const DriveLetterStore& store) {
    ProgramDrives out;
    for (const auto& [letter, root] : section.letters)
        out.map.map(letter, root);
    if (!out.map.isMapped('C'))
        out.map.map('C', "/");
    out.warnings = section.warnings;
    auto volumes = assignVolumeLetters(section, mounts, store);
    for (const auto& [letter, root] : volumes.roots)
        out.map.map(letter, root);
    out.volumes = std::move(volumes.roots);
    out.warnings.insert(out.warnings.end(), volumes.warnings.begin(), volumes.warnings.end());
    return out;
}

ProgramDrives programDriveMap(const std::string& settingsHostPath,
                              const std::string& driveLettersHostFile) {
    ProcMountTable table;
    return programDriveMap(readDrivesSection(settingsHostPath),
                           table.read().value_or(std::vector<MountEntry>{}),
                           DriveLetterStore(driveLettersHostFile));
}

} // namespace platform
