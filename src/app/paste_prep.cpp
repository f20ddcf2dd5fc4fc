#include "paste_prep.h"
#include "platform/ascii_text.h"

#include "platform/dialog_service.h"
#include "toolkit/myfiletools.h"

namespace app {

namespace {

using platform::lowerAZ;

PastePlan giveUp(platform::DialogService& dialogs, const std::string& text) {
    toolkit::errormsg(dialogs, text);
    return {PastePlan::Outcome::GiveUp, {}, {}};
}

} // namespace

std::string pasteCopyName(const std::string& destination, const std::string& name) {
    // A file of the candidate name is passed over too: the run could not make a folder there.
    for (unsigned long n = 1;; ++n) {
        const std::string candidate =
            n == 1 ? destination + "\\VekCopy of " + name
                   : destination + "\\VekCopy (" + std::to_string(n) + ") of " + name;
        if (toolkit::itemkind(candidate) == 'n')
            return candidate;
    }
}

PastePlan preparePaste(const std::string& rememberedLine, const std::string& destinationArg,
                       platform::DialogService& dialogs) {
    std::string source = rememberedLine;
    if (source.empty())
        return giveUp(dialogs, "No source folder! Before pasting right-click on the folder to copy "
                               "first, then choose Vekador.");
    toolkit::stripbackslash(source);
    if (!toolkit::isfolder(source))
        return giveUp(dialogs, "Invalid source folder: " + source + "!! Unable to paste.");

    std::string dest = destinationArg;
    toolkit::stripbackslash(dest);
    if (!toolkit::isfolder(dest))
        return giveUp(dialogs, "Invalid destination folder: " + dest + "!! Unable to paste.");
    if (source == dest)
        return giveUp(dialogs, "Cannot copy " + source +
                                   ": The destination folder is the same as the source folder.");
    if (toolkit::issubpath(source, dest))
        return giveUp(dialogs, "Cannot copy " + source +
                                   ": The destination folder is a subfolder of the source folder.");

    std::string name = toolkit::lastname(source);
    if (name.empty()) {
        if (source.size() == 2 && source[1] == ':') {
            name = std::string(1, source[0]) + "_";
        } else {
            toolkit::errormsg(dialogs, "Fatal error " + source + " invalid???");
            return {PastePlan::Outcome::Return, source, {}};
        }
    }

    std::string target = dest + "\\" + name;
    if (toolkit::isfolder(target)) {
        // The folder that holds the source, written in other letter case, is still that folder:
        // the existing target would be the source itself, so it gets a copy name as well.
        if (lowerAZ(toolkit::parentdirbare(source)) != lowerAZ(dest)) {
            if (!dialogs.askYesNo(platform::MsgKind::Confirmation,
                                  "Warning: This folder already contains a folder named " + name +
                                      ". If you continue it will be overwritten! Continue??"))
                return {PastePlan::Outcome::Return, source, {}};
        } else {
            target = pasteCopyName(dest, name);
        }
    }
    return {PastePlan::Outcome::Run, source, target};
}

} // namespace app
