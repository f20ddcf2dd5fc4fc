// The guard against mass removal: before an item's cleaning removes anything, what it would
// remove is counted, and much of it is asked about first (No is the default).
#include "platform/dialog_service.h"
#include "platform/file_system.h"
#include "run_engine.h"
#include "run_state.h"
#include "run_texts.h"
#include "stored/settings.h"

namespace run {

namespace {

// Whether a source folder holds no folder at all (a link counts as one: the cleaning follows
// it). A listing that fails tells nothing, so it is no empty source.
bool holdsNoFolder(const std::string& source) {
    platform::DirListing listing(diskPath(source), platform::ListDetail::NamesAndKinds, true);
    if (!listing.isOpen())
        return false;
    platform::DirEntry entry;
    while (listing.next(entry)) {
        if (entry.name == "." || entry.name == "..")
            continue;
        if (entry.isDirectory || entry.isLink)
            return false;
    }
    return listing.error() == platform::WinError::Success;
}

} // namespace

RunEngine::Guard RunEngine::guardItem(const std::string& source, const std::string& destination) {
    const GuardCount count = countCleaning(source, destination);
    if (runwide.stoprequested)
        return Guard::Stop;
    if (!m_itemLeft.empty())
        return Guard::Left;
    // When the count met nothing worth a line but the folders it would remove, the cleaning's
    // walk would tell those only (unless every folder it goes into is told): it goes to them.
    // Either way it removes only what the count found.
    const Guard cleaning = count.untold == 0 && m_plan.size() <= m_recordLimit &&
                                   m_recordLimit > 0 && m_plan.pathsKept() && !detailTold()
                               ? Guard::Recorded
                               : Guard::Go;
    const std::string question = guardQuestion(source, destination, count);
    if (question.empty())
        return cleaning;
    report("WARNING: " + question, ReportLevel::Always);
    if (m_host.dialogs().askYesNoDefaultNo(platform::MsgKind::Warning, question)) {
        report("User decides to remove them", ReportLevel::Always);
        return cleaning;
    }
    report("Item " + source + " skipped: its mirror is kept as it is.", ReportLevel::Always);
    ++m_skippedItems;
    return Guard::Skip;
}

// The cleaning's own walk as a dry run that reports nothing and asks nothing, so that the count
// follows the very rules by which the cleaning removes; what it finds superfluous is the plan,
// all the cleaning may remove. What it changed of the run's counters is put back; a fatal case
// it met is left for the cleaning to meet and tell.
RunEngine::GuardCount RunEngine::countCleaning(const std::string& source,
                                               const std::string& destination) {
    const std::int32_t removed = runwide.foldersremoved;
    const std::int32_t unreadable = m_unreadable;
    const std::int32_t notRemoved = m_notRemoved;
    m_guardCount = GuardCount{};
    m_plan = CleaningPlan(m_planLimit);
    m_quiet = true;
    deletesupr(source, destination);
    m_quiet = false;
    m_plan.seal();
    runwide.foldersremoved = removed;
    m_unreadable = unreadable;
    m_notRemoved = notRemoved;
    if (!m_emergencyStop)
        runwide.stoprequested = false;
    return m_guardCount;
}

std::string RunEngine::guardQuestion(const std::string& source, const std::string& destination,
                                     const GuardCount& c) const {
    // Folders without a file in them are structure only: the next run makes them again.
    if (c.files == 0)
        return {};
    const std::string files = withThousands(c.files);
    if (holdsNoFolder(source))
        return "The source " + source + " is empty, but its mirror holds " +
               countOf(c.folders, "folder", "folders") + " with " + files +
               " of your files. Remove them?";
    // Folders that went away while they were counted: the source is changing under the run
    // (a disk going, a sync tool at work), and what the count found may not be what is meant.
    if (c.vanished > 0)
        return "The source " + source +
               " changed while the run counted: " + countOf(c.vanished, "folder", "folders") +
               " went away. The run would remove " + countOf(c.folders, "folder", "folders") +
               " of the mirror " + destination + ", with " + countOf(c.files, "file", "files") +
               " of yours. Remove them?";
    if (c.folders * 100 > static_cast<std::int64_t>(TSettings.guardpercent) * c.mirrored)
        return "The run would remove " + withThousands(c.folders) + " of the " +
               withThousands(c.mirrored) + " folders in the mirror " + destination + ", with " +
               files + " of your files. Remove them?";
    if (c.files > TSettings.guardfiles)
        return "The run would remove " + files + " of your files, in " +
               countOf(c.folders, "folder", "folders") + " of the mirror " + destination +
               ". Remove them?";
    return {};
}

} // namespace run
