#pragma once
#include <string>
#include <vector>

namespace platform {
class DialogService;
}

// The commands on the run log in a log folder: view it, empty it, crop it to its last run.
namespace app {

inline constexpr const char* LogFileName = "Veklogtmp.txt";
inline constexpr const char* CropTempName = "croplog.tmp";

std::string logFilePath(const std::string& loglocation);

// Splits text into lines at CR LF, LF or CR; a last line end makes no empty line.
std::vector<std::string> textLines(const std::string& bytes);

// Opens the log through the shell; a box says so when that cannot start.
void viewLog(const std::string& loglocation, platform::DialogService& dialogs);
void emptyLog(const std::string& loglocation, platform::DialogService& dialogs);
// Keeps the lines from the last one holding "Start time". The cropped copy is written whole
// first and put in place only then, so a failure leaves the log as it was.
void cropLog(const std::string& loglocation, platform::DialogService& dialogs);

} // namespace app
