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

thread_local WinError t_lastError = WinError::Success;

} // namespace

std::mutex& objectLock() {
    return table().lock;
}

void collectWaiters(const WaitObject& object, WakeList& wake) {
    wake.insert(wake.end(), object.waiters.begin(), object.waiters.end());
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

// The wait released this object: an auto-reset event resets; a change notification remembers
// which changes the caller has now seen (findNextChangeNotification acknowledges those).
void consume(WaitObject& object) {
    if (object.kind == WaitObject::Kind::Event) {
        if (!object.manualReset)
            object.signalled = false;
    } else {
        object.seen = object.changes;
    }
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
        detail::collectWaiters(*object, wake);
    }
    detail::wakeAll(wake);
    return true;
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
    std::lock_guard<std::mutex> lock(detail::objectLock());
    const auto object = detail::takeObject(handle);
    if (!object)
        return fail(WinError::InvalidHandle);
    if (object->kind == WaitObject::Kind::ChangeNotification)
        detail::releaseWatch(*object);
    return true;
}

std::uint32_t waitForMultipleObjects(std::span<const Handle> handles, std::uint32_t milliseconds) {
    if (handles.empty() || handles.size() > MaximumWaitObjects) {
        detail::setLastWaitError(WinError::InvalidParameter);
        return WaitFailed;
    }
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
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

    std::shared_ptr<detail::Waiter> waiter;
    auto unregister = [&] {
        if (!waiter)
            return;
        for (const auto& object : objects)
            std::erase(object->waiters, waiter);
    };
    for (;;) {
        for (std::size_t i = 0; i < objects.size(); ++i) {
            if (objects[i]->isSignalled()) {
                consume(*objects[i]);
                unregister();
                return WaitObject0 + static_cast<std::uint32_t>(i);
            }
        }
        if (milliseconds != Infinite && std::chrono::steady_clock::now() >= deadline) {
            unregister();
            return WaitTimeout;
        }
        if (!waiter) {
            waiter = std::make_shared<detail::Waiter>();
            for (const auto& object : objects)
                object->waiters.push_back(waiter); // the same object twice: woken twice, fine
        }
        if (milliseconds == Infinite)
            waiter->wake.wait(lock);
        else
            waiter->wake.wait_until(lock, deadline);
    }
}

std::uint32_t waitForSingleObject(Handle handle, std::uint32_t milliseconds) {
    return waitForMultipleObjects(std::span<const Handle>(&handle, 1), milliseconds);
}

void sleepMilliseconds(std::uint32_t milliseconds) {
    do
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    while (milliseconds == Infinite);
}

WinError lastWaitError() {
    return detail::t_lastError;
}

} // namespace platform
