/*
 * Runs one entry's walk on a thread that starts in the constructor and ends at the latest in the
 * destructor. Stop flag and counter are atomics shared between the threads; the findings change
 * hands through join.
 */
#include "check_walk.h"

#include "platform/file_system.h"
#include "platform/waiting_threads.h"

namespace editor {

CheckWalk::CheckWalk(WalkKind kind, std::string entry, std::function<void()> ended)
    : m_entry(std::move(entry)),
      m_thread([this, kind, ended = std::move(ended)] { run(kind, ended); }) {}

CheckWalk::~CheckWalk() {
    // Without the flag first, join would wait for the whole walk.
    stop();
    join();
}

void CheckWalk::join() {
    // A second join finds nothing joinable and returns, so the destructor may follow an explicit
    // join.
    if (m_thread.joinable())
        m_thread.join();
}

void CheckWalk::run(WalkKind kind, const std::function<void()>& ended) {
    // The walk and its read-ahead give way to the window whenever both want a processor.
    platform::lowerThreadPriority();
    EntryFindings& found = m_findings;
    found.exists = platform::getFileAttributes(m_entry).exists();
    found.kind = toolkit::itemkind(m_entry);
    toolkit::WalkControl control;
    control.stop = &m_stop;
    // Relaxed is enough, since the count publishes no other data.
    control.tick = [this](std::int64_t n) { m_entered.store(n, std::memory_order_relaxed); };
    if (found.kind == 'd') {
        found.value = kind == WalkKind::Size ? toolkit::foldersize(m_entry, control, found.walk)
                                             : toolkit::countfolders(m_entry, control, found.walk);
    } else if (found.kind == 'f' && kind == WalkKind::Size) {
        found.value = toolkit::filesizeofFull(m_entry);
    }
    if (ended)
        ended();
}

} // namespace editor
