#include "paste_prep.h"
#include "platform/ascii_text.h"

#include "platform/dialog_service.h"
#include "platform/file_system.h"
#include "toolkit/myfiletools.h"

namespace app {

namespace {

using platform::lowerAZ;

PastePlan giveUp(platform::DialogService& dialogs, const std::string& text) {
    toolkit::errormsg(dialogs, text);
    return {PastePlan::Outcome::GiveUp, {}, {}};
}

// A drive and, when more follows, a backslash: the only form a remembered folder may have. A
// host path or a relative text would be taken for another folder on the current drive.
bool isRootedWindowsPath(const std::string& path) {
    if (path.size() < 2 || path[1] != ':' || toolkit::drivenumber(path[0]) == 0)
        return false;
    if (path.size() > 2 && path[2] != '\\')
        return false;
    for (const char c : path) {
        if (static_cast<unsigned char>(c) < 0x20)
            return false;
    }
    return true;
}

// Letter case as the volume of folder counts it: a drive letter never counts, the rest counts
// on a case-sensitive volume (ext4) and not on a case-insensitive one (FAT).
struct CaseRule {
    bool caseSensitive = false;
    [[nodiscard]] std::string key(const std::string& path) const {
        std::string out = caseSensitive ? path : lowerAZ(path);
        if (!out.empty())
            out[0] = lowerAZ(std::string(1, out[0]))[0];
        return out;
    }
    [[nodiscard]] bool same(const std::string& a, const std::string& b) const {
        return key(a) == key(b);
    }
    [[nodiscard]] bool atOrBelow(const std::string& parent, const std::string& path) const {
        const std::string p = key(parent);
        const std::string q = key(path);
        return q.size() >= p.size() && q.compare(0, p.size(), p) == 0 &&
               (q.size() == p.size() || q[p.size()] == '\\');
    }
};

CaseRule caseRuleOf(const std::string& folder) {
    const platform::VolumeInfo info = platform::volumeInformation(folder);
    return CaseRule{info.ok && info.caseSensitive};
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
    if (!isRootedWindowsPath(source) || !toolkit::isfolder(source))
        return giveUp(dialogs, "Invalid source folder: " + source + "!! Unable to paste.");

    std::string dest = destinationArg;
    toolkit::stripbackslash(dest);
    if (!toolkit::isfolder(dest))
        return giveUp(dialogs, "Invalid destination folder: " + dest + "!! Unable to paste.");
    if (source == dest)
        return giveUp(dialogs, "Cannot copy " + source +
                                   ": The destination folder is the same as the source folder.");
    const CaseRule caseRule = caseRuleOf(source);
    if (caseRule.atOrBelow(source, dest))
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
        // The folder that holds the source, written in other letter case where the volume does
        // not count case, is still that folder: the existing target would be the source itself,
        // so it gets a copy name as well. Where case counts, it is another folder: ask.
        if (!caseRule.same(toolkit::parentdirbare(source), dest)) {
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
