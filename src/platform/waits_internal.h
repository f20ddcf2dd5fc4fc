#pragma once
// Shared by the wait sources of this layer; not for use above it.
#include "waits.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace platform::detail {

// One waiting thread; a signalled object wakes every waiter registered with it. Shared, so that
// a signaller may wake it after letting go of the lock (the woken thread then does not queue
// behind the signaller for the lock) even if the wait has ended meanwhile.
struct Waiter {
    std::condition_variable wake;
};
using WakeList = std::vector<std::shared_ptr<Waiter>>;

// An event or a change notification. Every field is guarded by objectLock().
struct WaitObject {
    enum class Kind { Event, ChangeNotification };
    explicit WaitObject(Kind k) : kind(k) {}

    const Kind kind;
    // events
    bool manualReset = false;
    bool signalled = false;
    // change notifications: signalled while changes > acknowledged
    std::uint64_t changes = 0;
    std::uint64_t seen = 0; // changes when a wait last returned it
    std::uint64_t acknowledged = 0;
    int watch = -1; // the inotify watch descriptor, -1 once the watch is gone
    std::uint32_t filter = 0;

    WakeList waiters;

    [[nodiscard]] bool isSignalled() const {
        return kind == Kind::Event ? signalled : changes > acknowledged;
    }
};

// The one lock of every wait object and of the handle table.
std::mutex& objectLock();

// Adds the waiters of an object whose state just turned signalled to wake (lock held); wake
// them with wakeAll once the lock is let go.
void collectWaiters(const WaitObject& object, WakeList& wake);
void wakeAll(const WakeList& wake);

// The handle table (lock held for all three).
Handle addObject(std::shared_ptr<WaitObject> object);
std::shared_ptr<WaitObject> findObject(Handle handle);
std::shared_ptr<WaitObject> takeObject(Handle handle); // removes it from the table

void setLastWaitError(WinError error);

} // namespace platform::detail

namespace platform::detail {
// Ends the inotify watch of a change notification that is being closed (lock held).
void releaseWatch(WaitObject& object);
} // namespace platform::detail
