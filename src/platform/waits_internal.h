#pragma once
// Shared by the wait sources of this layer; not for use above it.
#include "waits.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace platform::detail {

struct WaitObject;

// One waiting thread. The thread that signals an object hands it over to its first waiter
// (result, under the waiter's own lock) and takes that waiter off every list, so the released
// thread returns without touching objectLock() again: releasing many threads at once costs one
// wake each, not a queue at one lock.
struct Waiter {
    std::mutex lock;
    std::condition_variable wake;
    int result = -1;                                  // the index handed over; guarded by lock
    std::vector<std::shared_ptr<WaitObject>> objects; // what it waits on, in the caller's order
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

// Hands a signalled object to its waiters, first come first served, for as long as it stays
// signalled (an auto-reset event: one waiter), and adds them to wake (lock held). Wake them with
// wakeAll once the lock is let go.
void releaseWaiters(WaitObject& object, WakeList& wake);
void wakeAll(const WakeList& wake);

// The handle table (lock held for all three).
Handle addObject(std::shared_ptr<WaitObject> object);
std::shared_ptr<WaitObject> findObject(Handle handle);
std::shared_ptr<WaitObject> takeObject(Handle handle); // removes it from the table

void setLastWaitError(WinError error);

} // namespace platform::detail

namespace platform::detail {
// Ends the inotify watch of a change notification that is being closed (lock held). When no
// handle uses the watch any more, the reader removes it later: the answer is then true, and the
// caller calls postWatchRemoval() once the lock is let go.
bool releaseWatch(WaitObject& object);
void postWatchRemoval();
} // namespace platform::detail
