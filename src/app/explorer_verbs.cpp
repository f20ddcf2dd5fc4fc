/*
 * Switches the copy and paste folder verbs on and off, in the registry store and in the desktop's
 * file managers. The registry half runs one shared routine over a small record per verb and
 * reports through status texts and dialogs. The file manager half publishes or withdraws the
 * actions, then asks where they stand and puts problems and standing into one message. No state is
 * kept here between calls; the store, places and dialogs are passed in.
 */
#include "explorer_verbs.h"

#include "platform/ascii_text.h"
#include "platform/dialog_service.h"
#include "platform/registry_empty_key.h"
#include "platform/registry_store.h"
#include "toolkit/myfiletools.h"

#include <vector>

namespace app {

namespace {

// One verb's keys and texts, so that registerOne and unregisterOne serve both verbs. All fields
// are const char* and are filled by position, so two swapped entries would still compile.
struct Verb {
    const char* verbKey;
    const char* commandKey;
    // Follows programdir directly in the command line. registerOne writes only the opening quote
    // and no separator, so a closing quote has to come from here.
    const char* tail;
    const char* alreadyText;
    const char* createdStatus;
    const char* notCurrentText;
};

const Verb CopyVerb{platform::regkeys::CopyVerb,
                    platform::regkeys::CopyCommand,
                    platform::regkeys::CopyTail,
                    "copy was enabled already in explorer!! EXIT",
                    "key created",
                    "copy keyname not current???"};
const Verb PasteVerb{platform::regkeys::PasteVerb, platform::regkeys::PasteCommand,
                     platform::regkeys::PasteTail, "paste was enabled already in explorer!! EXIT",
                     "paste key created",          "paste keyname not current???"};

// Answers whether the command line was written.
bool registerOne(const Verb& verb, platform::RegistryStore& registry, const std::string& programdir,
                 platform::DialogService& dialogs, const StatusFn& status) {
    // An existing command key is left as it stands, whatever command line it holds, and counts as
    // not written.
    if (registry.keyExists(verb.commandKey)) {
        dialogs.plain(verb.alreadyText);
        return false;
    }
    platform::OpenedKey opened;
    // A failed open does not return here; the path comparison below decides whether to go on.
    if (platform::succeeded(registry.openOrCreateKey(verb.commandKey, opened)))
        status(verb.createdStatus);
    else
        toolkit::errormsg(dialogs, "Could not enable explorer!");
    // The value is set by key name further down, so the opened key must be the one asked for
    // before anything is written.
    if (opened.path != verb.commandKey) {
        toolkit::errormsg(dialogs, verb.notCurrentText);
        return false;
    }
    if (!platform::succeeded(
            registry.setDefaultValue(verb.commandKey, "\"" + programdir + verb.tail))) {
        toolkit::errormsg(dialogs, "Could not enable explorer!");
        return false;
    }
    return true;
}

// Answers false when a key was there but could not be removed.
bool unregisterOne(const Verb& verb, platform::RegistryStore& registry,
                   platform::DialogService& dialogs, bool& wasThere) {
    // wasThere is set on every path, so the caller can tell a key that was removed from one that
    // was already missing; both answer true.
    wasThere = registry.keyExists(verb.commandKey);
    if (!wasThere) {
        dialogs.plain("Explorer was disabled already");
        return true;
    }
    const bool commandGone = platform::succeeded(registry.deleteKey(verb.commandKey));
    // The command key goes first, and the verb key is tried only when that worked. After a failed
    // first step the verb key is therefore left untouched.
    const bool verbGone = commandGone && platform::succeeded(registry.deleteKey(verb.verbKey));
    return commandGone && verbGone;
}

// The keys above the verbs ("folder\shell", "folder") go once nothing is left in them.
void removeEmptyParents(platform::RegistryStore& registry) {
    // The inner key comes first: "folder" cannot be empty while "folder\shell" is still in it, so
    // the first failure ends the loop. Nothing is reported, as keys that others still use are
    // expected to stay.
    for (const char* key : {"folder\\shell", "folder"}) {
        if (!platform::succeeded(platform::deleteEmptyKey(registry, key)))
            return;
    }
}

// Why Thunar's action file could not be read, as the reason in its message.
std::string ucaReason(const desktop::Problem& p) {
    using Kind = desktop::Problem::Kind;
    const std::string line = " (line " + std::to_string(p.line) + ")";
    switch (p.kind) {
    case Kind::UcaLinkNowhere:
        return "it is a link that leads nowhere";
    case Kind::UcaNotUtf8:
        return "the file is not valid UTF-8" + line;
    case Kind::UcaEncoding:
        return "the encoding " + platform::lowerAZ(p.name) + " is not UTF-8" + line;
    case Kind::UcaOtherRoot:
        return "the root element is <" + p.name + ">, not <actions>" + line;
    default: {
        std::string text = p.systemText;
        if (!text.empty() && text.back() == '.')
            text.pop_back();
        return text + line;
    }
    }
}

} // namespace

void registerVerbs(platform::RegistryStore& registry, const std::string& programdir,
                   platform::DialogService& dialogs, const StatusFn& status) {
    // The answer for copy is not used: paste is tried either way, and the closing status depends
    // on paste alone.
    registerOne(CopyVerb, registry, programdir, dialogs, status);
    if (registerOne(PasteVerb, registry, programdir, dialogs, status))
        status("Explorer enabled");
}

void unregisterVerbs(platform::RegistryStore& registry, platform::DialogService& dialogs,
                     const StatusFn& status) {
    bool copyThere = false;
    bool pasteThere = false;
    bool ok = unregisterOne(CopyVerb, registry, dialogs, copyThere);
    // The call stands left of && so that paste is removed even when copy failed; with ok first, it
    // would be skipped.
    ok = unregisterOne(PasteVerb, registry, dialogs, pasteThere) && ok;
    // A key that stays behind is not reported as a success.
    if (!ok)
        toolkit::errormsg(dialogs, "Could not disable explorer!");
    else if (pasteThere)
        status("Explorer disabled");
    // Runs after a failure too, since it removes only keys that are empty.
    removeEmptyParents(registry);
}

std::string problemText(const desktop::Problem& p) {
    using Kind = desktop::Problem::Kind;
    switch (p.kind) {
    case Kind::PlacesUnknown:
        return "The user's data and configuration folders are unknown; the folder verbs cannot "
               "be written or removed.";
    case Kind::ProgramNotAbsolute:
        return "The program path is not absolute: " + p.path;
    case Kind::ProgramControlChar:
        return "The program path holds a control character; the folder verbs were not written.";
    case Kind::ProgramNotUtf8:
        return "The program path is not valid UTF-8; the folder verbs were not written.";
    case Kind::NemoLauncherPercent:
        return "Nemo actions cannot name a launcher whose path holds \"%\" (" + p.path +
               "); the Nemo actions were not written.";
    case Kind::NotOurs:
        return p.path + " was not written by Vekador; it was left unchanged.";
    case Kind::CannotRead:
        return "Could not read " + p.path + ": " + p.systemText;
    case Kind::CannotCreateFolder:
        return "Could not create the folder " + p.path + ": " + p.systemText;
    case Kind::CannotWrite:
        return "Could not write " + p.path + ": " + p.systemText;
    case Kind::CannotRemove:
        return "Could not remove " + p.path + ": " + p.systemText;
    // The Uca kinds leave the switch for the shared sentence below, with ucaReason filling the
    // brackets. Its default branch thus serves UcaMalformed.
    case Kind::UcaLinkNowhere:
    case Kind::UcaNotUtf8:
    case Kind::UcaEncoding:
    case Kind::UcaOtherRoot:
    case Kind::UcaMalformed:
        break;
    }
    return "Thunar's action file " + p.path + " could not be read (" + ucaReason(p) +
           "); it was left unchanged.";
}

std::string namesJoined(const std::vector<std::string>& names) {
    std::string out;
    // Three names give "A, B and C": at i = 1, i + 1 is 2 and a comma is put; at i = 2 it equals
    // the size and " and " is put. One name stands alone, and no names give an empty text.
    for (std::size_t i = 0; i < names.size(); ++i)
        out += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    return out;
}

std::string verbsWhereText(const std::vector<std::pair<std::string, bool>>& publishedIn, bool on) {
    std::vector<std::string> with;
    std::vector<std::string> without;
    for (const auto& [name, published] : publishedIn)
        (published ? with : without).push_back(name);
    // Empty when the standing matches the wish: nobody lacks the verbs after switching on, or
    // nobody has them after switching off. An empty list gives an empty text both ways.
    if (on ? without.empty() : with.empty())
        return {};
    // Reached only when switching on, because switching off with an empty list has returned above.
    if (with.empty())
        return "No file manager has the folder verbs.";
    // Reached only when switching off, which is why the text can say "still". A mixed result falls
    // through: with Nemo true and Thunar false, both lists are named.
    if (without.empty())
        return "The folder verbs are still in " + namesJoined(with) + ".";
    return "The folder verbs are in " + namesJoined(with) + "; they are not in " +
           namesJoined(without) + ".";
}

std::vector<std::string> switchFileManagerActions(bool on, const desktop::FileManagerPlaces& places,
                                                  const std::string& programHostPath,
                                                  platform::DialogService& dialogs) {
    desktop::FileManagerActions actions(places);
    const desktop::Problems problems = on ? actions.publish(programHostPath) : actions.withdraw();
    // Asked after the change, so it shows what really stands and not what was attempted.
    const auto publishedIn = actions.publishedIn(programHostPath);
    // Filled only when switching on; after switching off the answer is an empty list, even if some
    // actions stayed behind.
    std::vector<std::string> lacking;
    if (on) {
        for (const auto& [name, published] : publishedIn)
            if (!published)
                lacking.push_back(name);
    }
    const std::string where = verbsWhereText(publishedIn, on);
    // Either one alone is enough for a message: a problem can occur although the standing is as
    // wished, and the reverse.
    if (problems.empty() && where.empty())
        return lacking;
    std::string text;
    // One line for each problem, then the standing, so the user gets a single dialog.
    for (const auto& p : problems)
        text += (text.empty() ? "" : "\n") + problemText(p);
    if (!where.empty())
        text += (text.empty() ? "" : "\n") + where;
    toolkit::errormsg(dialogs, text);
    return lacking;
}

std::vector<std::string> ensureFileManagerActions(const desktop::FileManagerPlaces& places,
                                                  const std::string& programHostPath,
                                                  platform::DialogService& dialogs) {
    desktop::FileManagerActions actions(places);
    // With everything published, nothing is written and no dialog appears. Otherwise the whole
    // publishing runs, with its messages, and the names still lacking are passed on.
    if (!actions.allPublished(programHostPath))
        return switchFileManagerActions(true, places, programHostPath, dialogs);
    return {};
}

} // namespace app
