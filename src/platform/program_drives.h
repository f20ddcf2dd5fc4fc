#pragma once
#include "drive_letters_store.h"
#include "drive_map.h"
#include "host_files.h"
#include "mount_table.h"

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The drive map a program start builds: the [Drives] section of the settings file first, C: the
// host root unless that section maps it, then the volumes mounted under /media, /run/media and
// /mnt by the letters reserved for them. A letter stands for one volume: a volume that is not
// mounted leaves its letter unmapped, and a new volume gets the first letter never given.
namespace platform {

// The [Drives] section of a settings file (a host path), read once. A folder that is a link, or
// lies below one, is resolved here, once: the drive stands for the folder it led to at start.
struct DrivesSection {
    std::vector<std::pair<char, std::string>> letters; // upper-case letter, clean host folder
    std::vector<std::string> warnings;                 // one per line that maps nothing
};
[[nodiscard]] DrivesSection readDrivesSection(const std::string& settingsHostPath);

// Writes one letter's line of the [Drives] section of a settings file (a host path) in one
// replacement of the file: the folder given, or no line at all. Every line of that letter ("E"
// or "E:", in any case) goes, so that no later line for it comes into force; the other lines
// stay as they were.
[[nodiscard]] HostResult writeDriveMapping(const std::string& settingsHostPath, char letter,
                                           const std::optional<std::string>& hostFolder);

// The letters of the mounted volumes, with reservations made for new ones.
struct VolumeLetters {
    std::map<char, std::string> roots; // letter to mount point
    std::vector<std::string> warnings;
};
[[nodiscard]] VolumeLetters assignVolumeLetters(const DrivesSection& section,
                                                const std::vector<MountEntry>& mounts,
                                                const DriveLetterStore& store);

struct ProgramDrives {
    DriveMap map;
    std::map<char, std::string> volumes; // the letters given to mounted volumes
    std::vector<std::string> warnings;   // to show the user at start, one box or line each
};
[[nodiscard]] ProgramDrives programDriveMap(const DrivesSection& section,
                                            const std::vector<MountEntry>& mounts,
                                            const DriveLetterStore& store);
// The same with the process's mount table and the store in driveLettersHostFile.
[[nodiscard]] ProgramDrives programDriveMap(const std::string& settingsHostPath,
                                            const std::string& driveLettersHostFile);

} // namespace platform
