/*
 * Decides what the option dialogs do with the text a user confirms, asking and warning through the
 * dialog service, and flips the trash setting. The results tell the caller whether to close the
 * dialog; settings change in memory only.
 */
#include "option_rules.h"

#include "platform/dialog_service.h"
#include "stored/settings.h"
#include "toolkit/myfiletools.h"

namespace app {

LocationAnswer locationAccept(const std::string& text, platform::DialogService& dialogs) {
    if (text.empty()) {
        dialogs.plain("No directory selected!");
        return {true, {}};
    }
    if (text.size() < 2) {
        dialogs.plain("Invalid, need at least 2 characters!");
        return {false, {}};
    }
    // A drive root typed as "C:\" (or "C:x") stands for the drive, "C:".
    std::string candidate = text.size() <= 3 ? text.substr(0, 2) : text;
    // For a location that is not an existing folder, the dialog stays open only when the user
    // declines both creating it and accepting it anyway.
    if (toolkit::itemkind(candidate) != 'd') {
        if (dialogs.askYesNo(
                platform::MsgKind::Warning,
                "Chosen location is invalid or does not exist. I try to create it??")) {
            if (toolkit::makefolderpath(candidate))
                dialogs.plain("Creation succesfull");
            else
                dialogs.message(platform::MsgKind::Error,
                                "Unable to create " + candidate +
                                    ". Probably invalid drive or not writable!" +
                                    " accept it anyway??");
        } else if (!dialogs.askYesNo(platform::MsgKind::Warning, "Accept the path anyway??")) {
            return {false, {}};
        }
    }
    toolkit::stripbackslash(candidate);
    return {true, candidate};
}

// Accepts exactly "All" or a single letter of either case, stored as typed. "C" passes, while "C:"
// and "all" are refused as too long. The setting changes only on acceptance.
bool allowedDriveAccept(const std::string& text, stored::Settings& settings,
                        platform::DialogService& dialogs) {
    if (text.empty()) {
        toolkit::warnmsg(dialogs, "Nothing selected! Use cancel to exit.");
        return false;
    }
    if (text != "All") {
        const char c = text[0];
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        if (text.size() > 1 || !letter) {
            dialogs.plain("Invalid!");
            return false;
        }
    }
    settings.alloweddrive = text;
    return true;
}

std::string toggleMoveToTrash(stored::Settings& settings) {
    settings.movetotrash = !settings.movetotrash;
    // Read after the flip, so the text describes the new state: from false to true it names the
    // trash.
    return settings.movetotrash ? "Removed folders with files go to the trash"
                                : "Removed folders are removed for good";
}

} // namespace app
