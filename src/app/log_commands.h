#pragma once
#include "platform/ascii_text.h"
#include "stored/state_folder.h"

#include <string>
#include <vector>

namespace platform {
class DialogService;
}

// The commands on the run log in a log folder: view it, empty it, crop it to its last run.
namespace app {

inline constexpr const char* CropTempName = "croplog.tmp";

// The log is split into lines as every text file of the program is.
using platform::textLines;

// Viewing the log is LogViewer's (log_viewer.h): the opener's failure comes after the command.
void emptyLog(const std::string& loglocation, platform::DialogService& dialogs);
// Keeps the lines from the last one holding "Start time". The cropped copy is written whole
// first and put in place only then, so a failure leaves the log as it was.
void cropLog(const std::string& loglocation, platform::DialogService& dialogs);

} // namespace app
