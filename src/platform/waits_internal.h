#pragma once
// Shared by the wait sources of this layer; not for use above it.
#include "waits.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace platform::detail {

// One waiting thread; a signalled object wakes every waiter registered with it.
struct Waiter {
    std::condition_variable wake;
};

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

    std::vector<Waiter*> waiters;

    [[nodiscard]] bool isSignalled() const {
        return kind == Kind::Event ? signalled : changes > acknowledged;
    }
};

// The one lock of every wait object and of the handle table.
std::mutex& objectLock();

// Wakes the waiters of an object whose state just turned signalled (lock held).
void wakeWaiters(WaitObject& object);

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
