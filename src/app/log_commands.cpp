/*
 * Empties the run log or cuts it down to its last run, and tells the outcome in a box where there
 * is something to tell. Cropping reads the whole log into memory and finds the last start line.
 * The kept lines go to a temporary file in the log folder first; the log is then replaced from the
 * same text in memory, not from that file.
 */
#include "log_commands.h"

#include "platform/dialog_service.h"
#include "platform/file_system.h"
#include "toolkit/myfiletools.h"

namespace app {

void emptyLog(const std::string& loglocation, platform::DialogService& dialogs) {
    const std::string path = stored::runLogPath(loglocation);
    if (!platform::succeeded(platform::createEmptyFile(path))) {
        toolkit::errormsg(dialogs, "Cannot create file " + path);
        return;
    }
    dialogs.plain("Log file emptied");
}

void cropLog(const std::string& loglocation, platform::DialogService& dialogs) {
    const std::string path = stored::runLogPath(loglocation);
    if (!platform::fileExists(path)) {
        dialogs.plain("There is no log-file yet.");
        return;
    }
    std::string bytes;
    if (!platform::succeeded(platform::readWholeFile(path, bytes))) {
        toolkit::errormsg(dialogs, "Cannot open file " + path);
        return;
    }
    const std::vector<std::string> lines = textLines(bytes);
    std::size_t last = lines.size();
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i].find("Start time") != std::string::npos)
            last = i;
    if (last == lines.size()) {
        toolkit::errormsg(dialogs, "Error: invalid log file! Exit...");
        return;
    }

    std::string cropped;
    for (std::size_t i = last; i < lines.size(); ++i)
        cropped += lines[i] + "\r\n";
    const std::string temp = loglocation + "\\" + CropTempName;
    if (!platform::succeeded(platform::replaceFileAtomically(temp, cropped))) {
        toolkit::errormsg(dialogs, "Cannot create file " + temp);
        if (platform::fileExists(temp))
            (void)platform::deleteFile(temp);
        return;
    }
    // The log is replaced in one step, synced before and after: a power loss leaves the old log
    // or the cropped one, never an empty file.
    if (!platform::succeeded(platform::replaceFileAtomically(path, cropped)))
        toolkit::errormsg(dialogs,
                          "Unable to crop the log file " + path + ". It is left as it was.");
    // The temporary file goes whether or not the log was replaced.
    if (!platform::succeeded(platform::deleteFile(temp)))
        dialogs.plain("was unable to delete temporary file " + temp + " Please do it manually");
}

} // namespace app
