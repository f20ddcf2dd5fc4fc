#pragma once
#include "toolkit/myfiletools.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

namespace editor {

// Which walk a selection check needs of one listed entry.
enum class WalkKind { Size, Count };

// What one walk found out about one listed entry.
struct EntryFindings {
    bool exists = false; // the platform reports attributes for the entry
    char kind = 'n';     // itemkind of the entry
    // Size: the bytes of the folder's files, or of the file itself (-1: the file's size could
    // not be read). Count: the folders below the folder.
    std::int64_t value = 0;
    toolkit::WalkReport walk; // how the walk of a folder went
};

// The walk of one entry of a selection check, on a thread of its own, so that the window goes
// on answering while it runs. The window's thread starts it, reads how many folders it has gone
// through, may ask it to stop, and is told when it has ended; the walk itself touches nothing of
// the window and nothing but its own members. Its findings are read once it has ended (after
// join). Destroying it stops and joins the walk.
class CheckWalk {
  public:
    // ended is called on the walk's thread as its very last act (the findings are complete).
    CheckWalk(WalkKind kind, std::string entry, std::function<void()> ended);
    ~CheckWalk();
    CheckWalk(const CheckWalk&) = delete;
    CheckWalk& operator=(const CheckWalk&) = delete;

    void stop() { m_stop.store(true); }
    // Folders entered so far (the entry itself is the first).
    [[nodiscard]] std::int64_t entered() const { return m_entered.load(); }
    // Waits for the walk's thread to end.
    void join();
    // Only once join() has returned.
    [[nodiscard]] const EntryFindings& findings() const { return m_findings; }

  private:
    void run(WalkKind kind, const std::function<void()>& ended);

    const std::string m_entry;
    std::atomic<bool> m_stop{false};
    std::atomic<std::int64_t> m_entered{0};
    EntryFindings m_findings; // written by the walk's thread only, until it has ended
    std::thread m_thread;     // last: it starts once everything above exists
};

} // namespace editor
