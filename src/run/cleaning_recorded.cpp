// The cleaning that goes straight to the folders the guard's count found superfluous, instead
// of walking the whole mirror a second time to find them again.
#include "cleaning_source.h"
#include "platform/folder_handle.h"
#include "run_engine.h"
#include "run_state.h"

#include <memory>
#include <set>
#include <utility>

namespace run {

using platform::FolderHandle;

// One folder on the way to a recorded one: both sides, as the walk would hold them there.
struct RunEngine::RecordedLevel {
    std::string name;
    std::string source;
    std::string destination;
    FolderHandle dst;
    std::unique_ptr<CleaningSource> src;
};

namespace {

// The names below top that lead to path ("\"-separated); false when path is not below top.
bool namesBelow(const std::string& top, const std::string& path, std::vector<std::string>& names) {
    names.clear();
    if (path.size() <= top.size() + 1 || path.compare(0, top.size(), top) != 0 ||
        path[top.size()] != '\\')
        return false;
    std::size_t from = top.size() + 1;
    for (;;) {
        const std::size_t to = path.find('\\', from);
        names.push_back(path.substr(from, to == std::string::npos ? std::string::npos : to - from));
        if (names.back().empty())
            return false;
        if (to == std::string::npos)
            return true;
        from = to + 1;
    }
}

} // namespace

void RunEngine::cleanRecorded(const std::string& source, std::string destination) {
    if (!m_plan.empty())
        cleanPlanned(source, destination, m_plan.paths());
}

// Each planned folder is reached from the item's folders one name at a time and judged anew as
// the walk judges it; one whose way is not as the count saw it is left for the next run, and
// so is nothing else: there is no walk to fall back on.
void RunEngine::cleanPlanned(const std::string& source, const std::string& item,
                             const std::vector<std::string>& paths) {
    std::string destination = item;
    FolderHandle dst;
    FolderHandle top;
    if (!openCleaningEnds(source, destination, dst, top))
        return;
    std::vector<std::unique_ptr<RecordedLevel>> levels;
    levels.push_back(std::make_unique<RecordedLevel>(
        RecordedLevel{{},
                      source,
                      destination,
                      std::move(dst),
                      std::make_unique<CleaningSource>(std::move(top), source)}));
    std::vector<std::string> names;
    for (const std::string& path : paths) {
        processnoodstop();
        if (runwide.stoprequested)
            return;
        // Below a folder left already, or passed by with a word: gone by with it.
        if (belowPassed(path))
            continue;
        bool onTheWay = namesBelow(destination, path, names);
        // The levels held already that lead there stay; the others are left.
        std::size_t common = 0;
        while (onTheWay && common + 1 < levels.size() && common + 1 < names.size() &&
               levels[common + 1]->name == names[common])
            ++common;
        while (levels.size() > common + 1)
            levels.pop_back();
        Level reached = onTheWay ? Level::Entered : Level::Changed;
        for (std::size_t i = common; reached == Level::Entered && i + 1 < names.size(); ++i)
            reached = enterRecordedLevel(levels, names[i]);
        if (runwide.stoprequested)
            return;
        if (reached == Level::Passed)
            continue; // told, as the walk tells it
        if (reached == Level::Changed) {
            // Changed since the count: the next run counts again.
            leaveForNextRun(path, "the way to it changed since the run counted");
            continue;
        }
        RecordedLevel& parent = *levels.back();
        if (!cleanEntry(parent.source, parent.destination, *parent.src, parent.dst, names.back()))
            return;
    }
}

// Goes one level further on the way to a planned folder, as the walk would go: Entered; Passed
// where the walk would stop at it and tell why (another mount, a read-only folder, asked
// about); Changed (nothing told) where it is not as the count saw it: no longer a plain folder,
// or no longer a folder of the source.
RunEngine::Level RunEngine::enterRecordedLevel(std::vector<std::unique_ptr<RecordedLevel>>& levels,
                                               const std::string& name) {
    RecordedLevel& parent = *levels.back();
    const std::string subDestination = parent.destination + "\\" + name;
    const platform::ChildLook look = parent.dst.lookAtChild(name);
    if (!look.attr.isDirectory())
        return Level::Changed;
    if (look.mountPoint) {
        reportMountPoint(subDestination);
        m_passedBy.insert(subDestination);
        return Level::Passed;
    }
    platform::WinError why = platform::WinError::Success;
    if (parent.src->listed(name, why) != CleaningSource::Listed::Folder)
        return Level::Changed;
    if (look.attr.isReadOnly()) {
        passReadOnly(subDestination);
        return Level::Passed;
    }
    FolderHandle sub;
    if (!platform::succeeded(parent.dst.openChild(name, sub)))
        return Level::Changed;
    const std::string subSource = parent.source + "\\" + name;
    auto level = std::make_unique<RecordedLevel>(
        RecordedLevel{name, subSource, subDestination, std::move(sub),
                      std::make_unique<CleaningSource>(*parent.src, name, subSource)});
    levels.push_back(std::move(level));
    return Level::Entered;
}

} // namespace run
