/*
 * Works out where the help page may lie from the program file's path and answers the first place
 * that holds it.
 */
#include "help_page.h"

#include "platform/file_system.h"
#include "stored/settings.h"
#include "toolkit/myfiletools.h"

namespace app {

namespace {

std::string joined(std::string folder, const std::string& rest) {
    toolkit::stripbackslash(folder);
    return folder + "\\" + rest;
}

} // namespace

std::vector<std::string> helpPageCandidates(const std::string& programFile) {
    const std::string programFolder = stored::programDirOf(programFile);
    std::vector<std::string> places{joined(programFolder, HelpFileName)};
    std::string bare = programFolder;
    toolkit::stripbackslash(bare);
    // With the program in C:\apps\bin the second place is C:\apps\share\vekador\vekador-help.html.
    const std::string installRoot = toolkit::parentdirbare(bare);
    if (installRoot != bare) // a program in a drive's root has no folder above it
        places.push_back(joined(installRoot, std::string("share\\vekador\\") + HelpFileName));
    return places;
}

std::string helpPagePath(const std::string& programFile) {
    const std::vector<std::string> places = helpPageCandidates(programFile);
    for (const std::string& place : places)
        if (platform::fileExists(place))
            return place;
    // The entry beside the program is added unconditionally, so the list has a front even when no
    // place holds the page.
    return places.front();
}

} // namespace app
