/*
 * Asks Qt for the generic data and config locations, turns the answers into file-name bytes and
 * lets only absolute paths through.
 */
#include "desktop/xdg_places.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace desktop {

namespace {

std::string hostPath(const QString& folder) {
    return QFile::encodeName(folder).toStdString();
}

bool isAbsolute(const std::string& path) {
    return !path.empty() && path[0] == '/';
}

// A usable location from Qt wins. Otherwise belowHome is hung below the home folder: /home/ann
// with "/.config" gives /home/ann/.config. A home of "/" is dropped first, so that the result is
// /.config and not //.config.
std::string userFolder(QStandardPaths::StandardLocation location, const char* belowHome) {
    const std::string folder = hostPath(QStandardPaths::writableLocation(location));
    if (isAbsolute(folder))
        return folder;
    const std::string home = hostPath(QDir::homePath());
    return isAbsolute(home) ? (home == "/" ? std::string() : home) + belowHome : std::string();
}

} // namespace

std::string userDataFolder() {
    return userFolder(QStandardPaths::GenericDataLocation, "/.local/share");
}

std::string userConfigFolder() {
    return userFolder(QStandardPaths::GenericConfigLocation, "/.config");
}

std::vector<std::string> systemConfigFolders() {
    // Qt lists the user's own folder first, then the system's.
    const QStringList all =
        QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation);
    std::vector<std::string> out;
    // Starting at 1 leaves out the user's folder; a list of one or none gives an empty result.
    for (qsizetype i = 1; i < all.size(); ++i) {
        const std::string folder = hostPath(all[i]);
        if (isAbsolute(folder))
            out.push_back(folder);
    }
    return out;
}

} // namespace desktop
