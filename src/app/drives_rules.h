#pragma once
#include "platform/program_drives.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The rules of the Drives dialog: which letters are in use and which mapping a user may add,
// change or remove. The dialog shows their answers; these hold no window and no file code.
namespace app {

// One letter in use: the host root C:, a [Drives] mapping (a folder the user chose), a mounted
// volume's letter, or the drive of the program's own files whose mapping the user removed: it
// stays in force until the program ends.
struct DriveInUse {
    enum class Kind { HostRoot, Mapping, Volume, Leaving };
    char letter = 0; // upper case
    Kind kind = Kind::Mapping;
    std::string folder; // the host folder (a volume's mount point)
    std::string label;  // a volume's label, else empty
};

// Every letter in use, A to Z: the [Drives] mappings (upper-case letters, host folders), C: as
// the host root unless a mapping names C, and the mounted volumes (letter to mount point;
// labelOf gives a volume's label). Unmapped letters are left out.
[[nodiscard]] std::vector<DriveInUse>
drivesInUse(const std::vector<std::pair<char, std::string>>& mappings,
            const std::map<char, std::string>& volumes,
            const std::function<std::string(char)>& labelOf);

// What stands at a host path: 'd' a folder, 'f' something else, 'n' nothing.
using HostKindOf = std::function<char(const std::string& hostPath)>;
[[nodiscard]] char hostKindOf(const std::string& hostPath);

// Why adding (adding true) or changing the mapping letter -> folder is refused; nothing when it
// may be written. stateLetter is the drive that holds the program's own files (0: none): its
// mapping cannot be changed while the program runs.
[[nodiscard]] std::optional<std::string> mappingRefusal(char letter, const std::string& folder,
                                                        bool adding,
                                                        const std::vector<DriveInUse>& inUse,
                                                        char stateLetter,
                                                        const HostKindOf& kindOf = hostKindOf);

// Why removing the mapping of letter is refused; nothing when it may be removed. The drive of
// the program's own files may be removed too: from the settings file at once, from the running
// program when it ends (its settings are written there at close).
[[nodiscard]] std::optional<std::string> removalRefusal(char letter,
                                                        const std::vector<DriveInUse>& inUse);

// What a mapping letter -> folder would share with the other drives in use: the same folder,
// or a folder inside the other's or holding it (the host root C: aside, which holds every
// folder). Runs refuse to mirror between such drives; the dialog warns before it writes one.
// Nothing when the folder stands apart.
[[nodiscard]] std::optional<std::string> mappingOverlap(char letter, const std::string& folder,
                                                        const std::vector<DriveInUse>& inUse);

// The question before a mapping is removed.
[[nodiscard]] std::string removalQuestion(const DriveInUse& drive);

// What the Drives dialog works on: the settings file whose [Drives] section it writes, the
// mounted volumes' letters, and the step that puts a new section in force in the running
// program.
struct DrivesDeps {
    std::string settingsHostPath;
    std::function<std::map<char, std::string>()> volumes; // letter to mount point, now
    std::function<std::string(char)> labelOf;             // a volume's label
    // The section as the settings file now holds it goes into force.
    std::function<void(const platform::DrivesSection&)> apply;
    char stateLetter = 0; // the drive of the program's own files
    HostKindOf kindOf = hostKindOf;
};

// The folder as the [Drives] line holds it: lexically clean, no trailing "/".
[[nodiscard]] std::string mappingFolderText(const std::string& folder);

} // namespace app
