/*
 * Finds the label of the volume behind a drive letter and whether it counts as removable.
 * driveVolume takes the letter's host folder, looks up its device in the mounts file, and
 * labelOfDevice seeks a link to that device in the labels folder. A letter without a mount of its
 * own gets a default DriveVolume.
 */
#include "ascii_text.h"
#include "drive_map.h"
#include "shell_items.h"

#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sstream>

namespace platform {

namespace {

// A by-label link name: udev writes unsafe bytes, the blank among them, as "\xHH".
std::string unescapeHex(const std::string& name) {
    std::string out;
    for (std::size_t i = 0; i < name.size(); ++i) {
        // MY\x20DISK gives 2 * 16 + 0 = 32, a blank. An incomplete escape is copied as it stands.
        if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x' &&
            hexDigitValue(name[i + 2]) >= 0 && hexDigitValue(name[i + 3]) >= 0) {
            out += static_cast<char>(hexDigitValue(name[i + 2]) * 16 + hexDigitValue(name[i + 3]));
            i += 3;
        } else {
            out += name[i];
        }
    }
    return out;
}

std::string realPath(const std::string& path) {
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved)
        return {};
    std::string out = resolved;
    std::free(resolved);
    return out;
}

bool belowRemovableBase(const std::string& mountPoint) {
    // The closing slash and the strict size test let /media/usb pass, but not /media/ itself or
    // /mediaold/usb.
    for (const std::string base : {"/media/", "/run/media/"}) {
        if (mountPoint.size() > base.size() && mountPoint.compare(0, base.size(), base) == 0)
            return true;
    }
    return false;
}

std::string labelOfDevice(const std::string& device, const std::string& labelsFolder) {
    const std::string target = realPath(device);
    // A dangling link resolves to an empty string too and would match an empty target below.
    if (target.empty())
        return {};
    DIR* dir = opendir(labelsFolder.c_str());
    if (!dir)
        return {};
    std::string label;
    while (const dirent* de = readdir(dir)) {
        const std::string name = de->d_name;
        if (name == "." || name == "..")
            continue;
        // Both sides are resolved, so the device may itself be named through a link.
        if (realPath(labelsFolder + "/" + name) == target) {
            label = unescapeHex(name);
            break;
        }
    }
    closedir(dir);
    return label;
}

} // namespace

DriveVolume driveVolume(char letter, const std::string& mountsFile,
                        const std::string& labelsFolder) {
    DriveVolume volume;
    const auto root = drives().hostRoot(letter);
    if (!root || *root == "/")
        return volume;
    std::ifstream in(mountsFile);
    std::string line, device;
    bool mounted = false;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string dev, point;
        if (!(fields >> dev >> point))
            continue;
        // Unescaped only after the split: a blank inside a path is written as an escape, which
        // keeps the fields apart.
        if (unescapeMountField(point) == *root) {
            device = unescapeMountField(dev); // the last mount on a point is the one seen
            mounted = true;
        }
    }
    if (!mounted)
        return volume;
    volume.removable = belowRemovableBase(*root);
    volume.label = labelOfDevice(device, labelsFolder);
    // /media/u/STICK gives STICK; a fixed volume without a label keeps an empty one.
    if (volume.label.empty() && volume.removable)
        volume.label = root->substr(root->find_last_of('/') + 1);
    return volume;
}

} // namespace platform
