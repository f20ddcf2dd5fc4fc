#pragma once
#include <string>

namespace platform {
class DialogService;
}

// Preparing a paste: the checks on the remembered source and the clicked destination, and the
// name of the new folder. The messages are shown here; what follows is the caller's.
namespace app {

struct PastePlan {
    enum class Outcome {
        GiveUp, // a check failed: the main window closes, no paste
        Return, // no paste, the main window stays
        Run,    // paste source into target
    };
    Outcome outcome = Outcome::GiveUp;
    std::string source;
    std::string target;
};

// rememberedLine: the first line of the remembered-source file; destinationArg: argument 1.
PastePlan preparePaste(const std::string& rememberedLine, const std::string& destinationArg,
                       platform::DialogService& dialogs);

// The new folder's name when pasting into the folder that holds the source: the first of
// D\VekCopy of N, D\VekCopy (2) of N, D\VekCopy (3) of N ... where nothing exists yet.
std::string pasteCopyName(const std::string& destination, const std::string& name);

} // namespace app
