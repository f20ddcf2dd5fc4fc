#pragma once
#include <string>

namespace platform {
class DialogService;
}
namespace stored {
struct Settings;
}

// What the Ok buttons of the two option dialogs decide, apart from their windows.
namespace app {

struct LocationAnswer {
    bool close = false; // the dialog closes with OK
    std::string result; // the accepted location; empty: nothing accepted
};

// The location chooser's Ok with the text of its edit.
LocationAnswer locationAccept(const std::string& text, platform::DialogService& dialogs);

// The allowed-drive dialog's Ok with the text of its box: stores the setting and answers true
// (the dialog closes), or answers false (it stays open).
bool allowedDriveAccept(const std::string& text, stored::Settings& settings,
                        platform::DialogService& dialogs);

// Options > "Move removed folders to the trash": flips the setting in memory (the settings
// file gets it at close) and answers the status text that tells the new state.
std::string toggleMoveToTrash(stored::Settings& settings);

} // namespace app
