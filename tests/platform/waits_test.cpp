// Events and the wait for the first of several handles.
#include "platform/waits.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

using platform::Handle;
using platform::WaitObject0;
using platform::WaitTimeout;

// The fixture creates events through make and closes them after each test, so a test closes by
// hand only the handles it creates directly. The tests cover auto-reset and manual-reset events,
// first polled from one thread and then shared between threads. A wait on a list answers
// WaitObject0 plus the index of the handle that ended it, and most checks rest on that index.
// Threads that wait without a time-out are joined before the results are read, so a lost set shows
// up as a hang.
class Events : public ::testing::Test {
  protected:
    Handle make(bool manual, bool initial) {
        const Handle h = platform::createEvent(manual, initial);
        EXPECT_NE(h, platform::NullHandle);
        m_handles.push_back(h);
        return h;
    }
    void TearDown() override {
        for (const Handle h : m_handles)
            platform::closeHandle(h);
    }
    std::vector<Handle> m_handles;
};

TEST_F(Events, AutoResetReleasesOneWaitManualResetStays) {
    const Handle autoEvent = make(false, true);
    const Handle manualEvent = make(true, true);
    // A time-out of 0 only polls. The first wait takes the initial signal of the auto-reset event
    // and the second finds nothing, while the manual-reset event answers both of its waits.
    EXPECT_EQ(platform::waitForSingleObject(autoEvent, 0), WaitObject0);
    EXPECT_EQ(platform::waitForSingleObject(autoEvent, 0), WaitTimeout);
    EXPECT_EQ(platform::waitForSingleObject(manualEvent, 0), WaitObject0);
    EXPECT_EQ(platform::waitForSingleObject(manualEvent, 0), WaitObject0);
    ASSERT_TRUE(platform::resetEvent(manualEvent));
    EXPECT_EQ(platform::waitForSingleObject(manualEvent, 0), WaitTimeout);
    ASSERT_TRUE(platform::setEvent(autoEvent));
    EXPECT_EQ(platform::waitForSingleObject(autoEvent, platform::Infinite), WaitObject0);
}

TEST_F(Events, TheLowestSignalledIndexWinsAndOnlyItIsReset) {
    const Handle a = make(false, false);
    const Handle b = make(false, true);
    const Handle c = make(false, true);
    const Handle list[] = {a, b, c};
    // Both b and c are set. The first wait answers index 1 and resets only b, so the second still
    // finds c at index 2, and the third finds nothing.
    EXPECT_EQ(platform::waitForMultipleObjects(list, 0), WaitObject0 + 1);
    EXPECT_EQ(platform::waitForMultipleObjects(list, 0), WaitObject0 + 2);
    EXPECT_EQ(platform::waitForMultipleObjects(list, 0), WaitTimeout);
    EXPECT_EQ(platform::waitForMultipleObjects(list, 20), WaitTimeout);
}

TEST_F(Events, ASetFromAnotherThreadEndsAnEndlessWait) {
    const Handle stop = make(false, false);
    const Handle restart = make(false, false);
    const Handle list[] = {stop, restart};
    // The set may come before or after the wait begins. Either order works, because an auto-reset
    // event stays signalled until a wait takes it.
    std::thread setter([&] { ASSERT_TRUE(platform::setEvent(restart)); });
    EXPECT_EQ(platform::waitForMultipleObjects(list, platform::Infinite), WaitObject0 + 1);
    setter.join();
}

TEST_F(Events, SettingManyAtOnceReleasesEachWaiterAndPassesOverAClosedHandle) {
    std::vector<Handle> stops;
    for (int i = 0; i < 8; ++i)
        stops.push_back(make(false, false));
    std::atomic<int> released{0};
    std::vector<std::thread> waiters;
    // The handle is captured by value because the loop variable ends with its iteration, while the
    // thread may start later.
    for (const Handle h : stops)
        waiters.emplace_back([h, &released] {
            if (platform::waitForSingleObject(h, platform::Infinite) == WaitObject0)
                ++released;
        });
    const Handle closed = platform::createEvent(false, false);
    platform::closeHandle(closed);
    std::vector<Handle> all = stops;
    all.push_back(closed);
    // The closed handle makes the answer false, yet the eight open events must still be set, or
    // the joins below would never return.
    EXPECT_FALSE(platform::setEvents(all));
    for (auto& t : waiters)
        t.join();
    EXPECT_EQ(released.load(), 8);
    // Each auto-reset event was taken by its one waiter.
    for (const Handle h : stops)
        EXPECT_EQ(platform::waitForSingleObject(h, 0), WaitTimeout);
}

TEST_F(Events, OneSetOfAnAutoResetEventReleasesExactlyOneOfTwoWaiters) {
    const Handle shared = make(false, false);
    // This event is manual-reset, so it stays set and frees the waiter that did not get shared,
    // however late that waiter starts.
    const Handle done = make(true, false);
    std::uint32_t results[2] = {};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 2; ++i)
        waiters.emplace_back([&, i] {
            const Handle list[] = {shared, done};
            // Each thread writes only its own element, and both are read after the joins, so no
            // lock is needed.
            results[i] = platform::waitForMultipleObjects(list, platform::Infinite);
        });
    ASSERT_TRUE(platform::setEvent(shared));
    ASSERT_TRUE(platform::setEvent(done));
    for (auto& t : waiters)
        t.join();
    // The counts hold in any thread order: the lowest index wins, so one waiter takes shared at
    // index 0, and the other finds it reset and ends with done at index 1.
    EXPECT_EQ((results[0] == 0) + (results[1] == 0), 1);
    EXPECT_EQ((results[0] == 1) + (results[1] == 1), 1);
}

TEST_F(Events, AManualResetEventReleasesEveryWaiter) {
    const Handle gate = make(true, false);
    std::vector<std::thread> waiters;
    std::atomic<int> released{0};
    for (int i = 0; i < 3; ++i)
        waiters.emplace_back([&] {
            const Handle list[] = {gate, gate}; // one handle twice: its first index
            if (platform::waitForMultipleObjects(list, platform::Infinite) == WaitObject0)
                ++released;
        });
    // One set is enough for all three, and a thread that starts waiting only after it passes as
    // well, because no wait resets the event.
    ASSERT_TRUE(platform::setEvent(gate));
    for (auto& t : waiters)
        t.join();
    EXPECT_EQ(released, 3);
}

// Time-outs racing with sets: a set is taken by at most one wait, and nothing hangs.
TEST_F(Events, TimedWaitsRacingWithSetsNeverTakeOneSetTwice) {
    const Handle shared = make(false, false);
    std::atomic<int> taken{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 4; ++i)
        waiters.emplace_back([&] {
            // The very short time-out makes many waits expire just as a set arrives, which is the
            // race under test.
            for (int k = 0; k < 300; ++k)
                if (platform::waitForSingleObject(shared, 1) == WaitObject0)
                    ++taken;
        });
    int sets = 0;
    for (; sets < 1000; ++sets) {
        // Setting an event that is already signalled adds nothing, so several sets may count as
        // one. That is why the check below is an upper bound and not an equality.
        ASSERT_TRUE(platform::setEvent(shared));
        std::this_thread::yield();
    }
    for (auto& t : waiters)
        t.join();
    // The last set may come after the waiters have used up their rounds. Polling once more counts
    // it, so that taken plus left covers each set that could still be seen.
    const int left = platform::waitForSingleObject(shared, 0) == WaitObject0 ? 1 : 0;
    EXPECT_LE(taken + left, sets);
    // Without this, a run in which no wait ever succeeded would satisfy the upper bound too.
    EXPECT_GT(taken, 0);
}

TEST_F(Events, ClosedUnknownAndTooManyHandlesFail) {
    const Handle closed = platform::createEvent(false, true);
    ASSERT_TRUE(platform::closeHandle(closed));
    EXPECT_FALSE(platform::closeHandle(closed));
    EXPECT_FALSE(platform::setEvent(closed));
    EXPECT_EQ(platform::lastWaitError(), platform::WinError::InvalidHandle);
    const Handle good = make(false, true);
    // The good event is signalled and stands first, yet the closed handle must fail the whole wait
    // without the signal being taken.
    const Handle list[] = {good, closed};
    EXPECT_EQ(platform::waitForMultipleObjects(list, 0), platform::WaitFailed);
    EXPECT_EQ(platform::lastWaitError(), platform::WinError::InvalidHandle);
    EXPECT_EQ(platform::waitForSingleObject(platform::InvalidHandleValue, 0), platform::WaitFailed);

    EXPECT_EQ(platform::waitForMultipleObjects({}, 0), platform::WaitFailed);
    EXPECT_EQ(platform::lastWaitError(), platform::WinError::InvalidParameter);
    // Each handle here is valid and signalled, so only the count, one above the maximum, can make
    // the wait fail.
    std::vector<Handle> many(platform::MaximumWaitObjects + 1, good);
    EXPECT_EQ(platform::waitForMultipleObjects(many, 0), platform::WaitFailed);
    // A failed wait consumed nothing.
    EXPECT_EQ(platform::waitForSingleObject(good, 0), WaitObject0);
}

} // namespace
