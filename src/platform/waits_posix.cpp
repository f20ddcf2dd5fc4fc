/*
 * Events are created, set, reset and closed here, and threads sleep until one of their handles is
 * signalled. A wait looks its handles up and takes a signal that is already there, or else joins
 * the waiter list of each object; the setter then picks the waiter, writes the index into it and
 * wakes it. Where the object lock and a waiter's own lock are both needed, the object lock comes
 * first. Wakes are sent once the object lock is let go.
 */
#include "waits_internal.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <unordered_map>

// Every object lives in one table under one lock. A waiter registers a condition variable with
// the objects it waits on, so an idle handle costs a table entry and no descriptor at all.
namespace platform {

namespace detail {

namespace {

struct Table {
    std::mutex lock;
    std::unordered_map<std::uint64_t, std::shared_ptr<WaitObject>> objects;
    std::uint64_t next = 0x100; // handle values are never reused
};

Table& table() {
    static Table* t = new Table; // never destroyed: threads may still wait at exit
    return *t;
}

// Kept per thread, so it needs no lock. createEvent resets it to Success; a set, reset or close
// that succeeds and a wait that times out leave the older value, so it tells something only after
// a failure.
thread_local WinError t_lastError = WinError::Success;

} // namespace

std::mutex& objectLock() {
    return table().lock;
}

namespace {

// A wait released this object: an auto-reset event resets; a change notification remembers
// which changes the caller has now seen (findNextChangeNotification acknowledges those).
void consume(WaitObject& object) {
    if (object.kind == WaitObject::Kind::Event) {
        if (!object.manualReset)
            object.signalled = false;
    } else {
        // The notification stays signalled, as only acknowledged is held against changes: with
        // changes 3 and acknowledged 2, seen becomes 3 and the next waiter is released as well.
        object.seen = object.changes;
    }
}

} // namespace

// Each round takes the front waiter off the list, so the loop ends even for a manual-reset event,
// which stays signalled and empties the list. An auto-reset event is reset by the first round and
// stops there.
void releaseWaiters(WaitObject& object, WakeList& wake) {
    while (object.isSignalled() && !object.waiters.empty()) {
        const std::shared_ptr<Waiter> waiter = object.waiters.front();
        const auto& objects = waiter->objects;
        int index = 0;
        while (objects[static_cast<std::size_t>(index)].get() != &object)
            ++index;
        consume(object);
        // Off every list before the object lock is let go, so that no other object can hand over a
        // second index or spend its signal on a thread already released.
        for (const auto& o : objects)
            std::erase(o->waiters, waiter);
        {
            std::lock_guard<std::mutex> handOver(waiter->lock);
            waiter->result = index;
        }
        wake.push_back(waiter);
    }
}

void wakeAll(const WakeList& wake) {
    for (const auto& w : wake)
        w->wake.notify_one();
}

Handle addObject(std::shared_ptr<WaitObject> object) {
    Table& t = table();
    const std::uint64_t value = t.next++;
    t.objects.emplace(value, std::move(object));
    return Handle{value};
}

std::shared_ptr<WaitObject> findObject(Handle handle) {
    const auto it = table().objects.find(static_cast<std::uint64_t>(handle));
    return it == table().objects.end() ? nullptr : it->second;
}

std::shared_ptr<WaitObject> takeObject(Handle handle) {
    auto& objects = table().objects;
    const auto it = objects.find(static_cast<std::uint64_t>(handle));
    if (it == objects.end())
        return nullptr;
    auto object = std::move(it->second);
    objects.erase(it);
    return object;
}

void setLastWaitError(WinError error) {
    t_lastError = error;
}

} // namespace detail

using detail::WaitObject;

namespace {

bool fail(WinError error) {
    detail::setLastWaitError(error);
    return false;
}

} // namespace

Handle createEvent(bool manualReset, bool initialState) {
    auto event = std::make_shared<WaitObject>(WaitObject::Kind::Event);
    event->manualReset = manualReset;
    event->signalled = initialState;
    std::lock_guard<std::mutex> lock(detail::objectLock());
    detail::setLastWaitError(WinError::Success);
    return detail::addObject(std::move(event));
}

bool setEvent(Handle event) {
    detail::WakeList wake;
    {
        std::lock_guard<std::mutex> lock(detail::objectLock());
        const auto object = detail::findObject(event);
        if (!object || object->kind != WaitObject::Kind::Event)
            return fail(WinError::InvalidHandle);
        object->signalled = true;
        detail::releaseWaiters(*object, wake);
    }
    detail::wakeAll(wake);
    return true;
}

bool setEvents(std::span<const Handle> events) {
    detail::WakeList wake;
    bool all = true;
    {
        std::lock_guard<std::mutex> lock(detail::objectLock());
        for (const Handle event : events) {
            const auto object = detail::findObject(event);
            if (!object || object->kind != WaitObject::Kind::Event) {
                // fail() answers false and nothing sets all back to true: of three handles with
                // the middle one closed, the first and third are still set and the answer is
                // false.
                all = fail(WinError::InvalidHandle);
                continue;
            }
            object->signalled = true;
            detail::releaseWaiters(*object, wake);
        }
    }
    detail::wakeAll(wake);
    return all;
}

bool resetEvent(Handle event) {
    std::lock_guard<std::mutex> lock(detail::objectLock());
    const auto object = detail::findObject(event);
    if (!object || object->kind != WaitObject::Kind::Event)
        return fail(WinError::InvalidHandle);
    object->signalled = false;
    return true;
}

bool closeHandle(Handle handle) {
    // Declared outside the block so that a last reference is dropped after the lock is let go.
    std::shared_ptr<WaitObject> object;
    {
        std::lock_guard<std::mutex> lock(detail::objectLock());
        object = detail::takeObject(handle);
        if (!object)
            return fail(WinError::InvalidHandle);
        if (object->kind != WaitObject::Kind::ChangeNotification || !detail::releaseWatch(*object))
            return true;
    }
    detail::postWatchRemoval();
    return true;
}

std::uint32_t waitForMultipleObjects(std::span<const Handle> handles, std::uint32_t milliseconds) {
    if (handles.empty() || handles.size() > MaximumWaitObjects) {
        detail::setLastWaitError(WinError::InvalidParameter);
        return WaitFailed;
    }
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    // Held from the lookup until the waiter is on every list: a signal set between the check and
    // the registration would otherwise find no waiter, and this thread would sleep past it.
    std::unique_lock<std::mutex> lock(detail::objectLock());
    std::vector<std::shared_ptr<WaitObject>> objects;
    objects.reserve(handles.size());
    for (const Handle h : handles) {
        auto object = detail::findObject(h);
        if (!object) {
            detail::setLastWaitError(WinError::InvalidHandle);
            return WaitFailed;
        }
        objects.push_back(std::move(object));
    }

    for (std::size_t i = 0; i < objects.size(); ++i) {
        if (objects[i]->isSignalled()) {
            detail::consume(*objects[i]);
            return WaitObject0 + static_cast<std::uint32_t>(i);
        }
    }
    if (milliseconds == 0)
        return WaitTimeout;

    auto waiter = std::make_shared<detail::Waiter>();
    waiter->objects = std::move(objects);
    for (const auto& object : waiter->objects)
        object->waiters.push_back(waiter); // the same object twice: taken off both at once
    lock.unlock();

    // The hand-over may come before this lock is taken; the predicate reads result before
    // sleeping, so a wake sent early is not missed.
    std::unique_lock<std::mutex> own(waiter->lock);
    const auto handedOver = [&] { return waiter->result >= 0; };
    if (milliseconds == Infinite)
        waiter->wake.wait(own, handedOver);
    else
        waiter->wake.wait_until(own, deadline, handedOver);
    if (waiter->result >= 0)
        return WaitObject0 + static_cast<std::uint32_t>(waiter->result);
    // Let go first because releaseWaiters takes the object lock and then the waiter's; taking them
    // the other way round here could deadlock.
    own.unlock();

    // Timed out; a signaller may still hand an object over until the lists let go of us.
    lock.lock();
    own.lock();
    if (waiter->result >= 0)
        return WaitObject0 + static_cast<std::uint32_t>(waiter->result);
    // Left on a list, this waiter would later swallow the signal of an auto-reset event, and
    // waiter and object would keep each other alive.
    for (const auto& object : waiter->objects)
        std::erase(object->waiters, waiter);
    return WaitTimeout;
}

std::uint32_t waitForSingleObject(Handle handle, std::uint32_t milliseconds) {
    return waitForMultipleObjects(std::span<const Handle>(&handle, 1), milliseconds);
}

void sleepMilliseconds(std::uint32_t milliseconds) {
    // Infinite is a finite count to sleep_for, 4294967295 ms or about 49.7 days, so that sleep is
    // repeated; any other value sleeps once.
    do
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    while (milliseconds == Infinite);
}

WinError lastWaitError() {
    return detail::t_lastError;
}

} // namespace platform
