#pragma once
#include "win_error.h"

#include <cstddef>
#include <cstdint>
#include <span>

// Windows kernel-object waits: auto- and manual-reset events, and a wait for the first of
// several handles (events and change notifications, change_notification.h). A handle names one
// object until it is closed; a closed or unknown handle is refused, never reused.
namespace platform {

enum class Handle : std::uint64_t {};
inline constexpr Handle NullHandle{0};
inline constexpr Handle InvalidHandleValue{~std::uint64_t{0}};

inline constexpr std::uint32_t Infinite = 0xFFFFFFFF;
inline constexpr std::uint32_t WaitObject0 = 0; // + the index of the signalled handle
inline constexpr std::uint32_t WaitTimeout = 0x102;
inline constexpr std::uint32_t WaitFailed = 0xFFFFFFFF; // lastWaitError() tells why
inline constexpr std::size_t MaximumWaitObjects = 64;

// CreateEvent (unnamed): an auto-reset event is reset by the one wait it releases.
[[nodiscard]] Handle createEvent(bool manualReset, bool initialState);
// SetEvent, ResetEvent; false for a handle that is no open event.
[[nodiscard]] bool setEvent(Handle event);
[[nodiscard]] bool resetEvent(Handle event);
// SetEvent on each of the handles as one step: the threads they release are woken once all are
// set, so that ending many waiting threads at once costs the caller one round, not one each.
// Handles that are no open event are passed over; false when there was one.
bool setEvents(std::span<const Handle> events);
// CloseHandle of an event (a change notification closes with findCloseChangeNotification or
// here). A thread still waiting on it waits on, as on Windows.
bool closeHandle(Handle handle);

// WaitForMultipleObjects without "wait all": waits until one of the handles is signalled or
// milliseconds have passed (Infinite: no time-out). Answers WaitObject0 + the lowest index of a
// signalled handle, WaitTimeout, or WaitFailed (no handles, more than MaximumWaitObjects, or one
// that is not open).
[[nodiscard]] std::uint32_t waitForMultipleObjects(std::span<const Handle> handles,
                                                   std::uint32_t milliseconds);
[[nodiscard]] std::uint32_t waitForSingleObject(Handle handle, std::uint32_t milliseconds);

// Sleep: the calling thread pauses (Infinite: for good).
void sleepMilliseconds(std::uint32_t milliseconds);

// GetLastError for the calls of this header and change_notification.h in this thread.
[[nodiscard]] WinError lastWaitError();

} // namespace platform
