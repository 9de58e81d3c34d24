/*
 * Checks that DisplayChangeMonitor merges a burst of change notices into one settled call and
 * drops a pending one when it is destroyed. SettledCalls is the meeting point between the
 * monitor's callback and the waiting test.
 */
#include "screen_corners/display_change_monitor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace vortixa::screen_corners {
namespace {

/// Counts settled calls and lets the test wait for a given count.
struct SettledCalls {
    void record() {
        {
            std::lock_guard lock(mutex);
            ++count;
        }
        changed.notify_all();
    }
    // Returns false if the count is not reached within ten seconds. The predicate also covers
    // calls recorded before the wait began.
    bool wait_for(int wanted) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(10), [&] { return count >= wanted; });
    }
    int value() {
        std::lock_guard lock(mutex);
        return count;
    }

    std::mutex mutex;
    std::condition_variable changed;
    int count = 0;
};

TEST(DisplayChangeMonitor, ABurstOfChangesWhileSettlingLeadsToOneRebuild) {
    SettledCalls settled;
    std::atomic<int> settles{0};
    DisplayChangeMonitor* self = nullptr;
    DisplayChangeMonitor monitor([&] { settled.record(); },
                                 [&] {
                                     // More changes of the same burst arrive while the displays settle.
                                     if (settles++ == 0)
                                         for (int i = 0; i < 3; ++i)
                                             self->notify();
                                 });
    // The settling callback needs the monitor's address, which must be set before the first
    // notify.
    self = &monitor;

    monitor.notify();
    ASSERT_TRUE(settled.wait_for(1));
    monitor.notify();
    ASSERT_TRUE(settled.wait_for(2));
    // Two settling waits for five notices: the three sent during the first wait started no further
    // round.
    EXPECT_EQ(settles.load(), 2);
    EXPECT_EQ(settled.value(), 2);
}

TEST(DisplayChangeMonitor, StoppingCutsTheSettlingWaitShortWithoutRebuilding) {
    // Declared outside the inner block so that it outlives the monitor whose callback uses it.
    SettledCalls settled;
    {
        DisplayChangeMonitor monitor([&] { settled.record(); });
        monitor.notify();
    }
    EXPECT_EQ(settled.value(), 0);
}

}  // namespace
}  // namespace vortixa::screen_corners
