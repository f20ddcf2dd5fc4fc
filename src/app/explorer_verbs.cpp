#include "explorer_verbs.h"

#include "platform/dialog_service.h"
#include "platform/registry_store.h"
#include "toolkit/myfiletools.h"

#include <vector>

namespace app {

namespace {

struct Verb {
    const char* verbKey;
    const char* commandKey;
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
    if (registry.keyExists(verb.commandKey)) {
        dialogs.plain(verb.alreadyText);
        return false;
    }
    platform::OpenedKey opened;
    if (platform::succeeded(registry.openOrCreateKey(verb.commandKey, opened)))
        status(verb.createdStatus);
    else
        toolkit::errormsg(dialogs, "Could not enable explorer!");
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
    wasThere = registry.keyExists(verb.commandKey);
    if (!wasThere) {
        dialogs.plain("Explorer was disabled already");
        return true;
    }
    const bool commandGone = platform::succeeded(registry.deleteKey(verb.commandKey));
    const bool verbGone = commandGone && platform::succeeded(registry.deleteKey(verb.verbKey));
    return commandGone && verbGone;
}

} // namespace

void registerVerbs(platform::RegistryStore& registry, const std::string& programdir,
                   platform::DialogService& dialogs, const StatusFn& status) {
    registerOne(CopyVerb, registry, programdir, dialogs, status);
    if (registerOne(PasteVerb, registry, programdir, dialogs, status))
        status("Explorer enabled");
}

void unregisterVerbs(platform::RegistryStore& registry, platform::DialogService& dialogs,
                     const StatusFn& status) {
    bool copyThere = false;
    bool pasteThere = false;
    bool ok = unregisterOne(CopyVerb, registry, dialogs, copyThere);
    ok = unregisterOne(PasteVerb, registry, dialogs, pasteThere) && ok;
    // A key that stays behind is not reported as a success.
    if (!ok)
        toolkit::errormsg(dialogs, "Could not disable explorer!");
    else if (pasteThere)
        status("Explorer disabled");
}

void switchFileManagerActions(bool on, const platform::FileManagerPlaces& places,
                              const std::string& programHostPath,
                              platform::DialogService& dialogs) {
    platform::FileManagerActions actions(places);
    const std::vector<std::string> problems =
        on ? actions.publish(programHostPath) : actions.withdraw();
    if (problems.empty())
        return;
    std::string text;
    for (const auto& p : problems)
        text += (text.empty() ? "" : "\n") + p;
    toolkit::errormsg(dialogs, text);
}

void ensureFileManagerActions(const platform::FileManagerPlaces& places,
                              const std::string& programHostPath,
                              platform::DialogService& dialogs) {
    platform::FileManagerActions actions(places);
    if (!actions.allPublished(programHostPath))
        switchFileManagerActions(true, places, programHostPath, dialogs);
}

} // namespace app
