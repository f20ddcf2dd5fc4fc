#pragma once
#include "desktop/file_manager_actions.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace platform {
class DialogService;
class RegistryStore;
} // namespace platform

// Switching the two file-manager verbs on and off: the registry keys with their command lines,
// then the actions the Linux file managers read.
namespace app {

using StatusFn = std::function<void(const std::string&)>;

// The registry steps of switching on: both verbs, each left alone when already there.
void registerVerbs(platform::RegistryStore& registry, const std::string& programdir,
                   platform::DialogService& dialogs, const StatusFn& status);
// The registry steps of switching off: both verbs, each only when there; then the parent keys
// that are left empty.
void unregisterVerbs(platform::RegistryStore& registry, platform::DialogService& dialogs,
                     const StatusFn& status);

// The words for the user of one problem met while the actions were written or removed.
std::string problemText(const desktop::Problem& problem);

// "Dolphin", "Dolphin and Thunar", "Dolphin, Nemo and Thunar".
std::string namesJoined(const std::vector<std::string>& names);

// The sentence that tells which file managers have the verbs and which do not; empty when
// there is nothing to tell (all have them after switching on, none after switching off).
std::string verbsWhereText(const std::vector<std::pair<std::string, bool>>& publishedIn, bool on);

// Publishes (on) or withdraws (off) the file-manager actions; the problems met, and which file
// managers then have the verbs and which do not, are shown in one error box. Answers the file
// managers that lack the verbs after switching on (empty after switching off).
std::vector<std::string> switchFileManagerActions(bool on, const desktop::FileManagerPlaces& places,
                                                  const std::string& programHostPath,
                                                  platform::DialogService& dialogs);

// At start: publishes the actions when the verbs are on but the actions are not all there.
// Answers the file managers that lack the verbs.
std::vector<std::string> ensureFileManagerActions(const desktop::FileManagerPlaces& places,
                                                  const std::string& programHostPath,
                                                  platform::DialogService& dialogs);

} // namespace app
