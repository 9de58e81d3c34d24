#pragma once

#include "common/blocking_queue.h"
#include "common/main_thread.h"
#include "screen_corners/screen_corners_service.h"
#include "support/fake_displays.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace vortixa::testing {

/// A main thread of its own that runs posted jobs in order, as the real main loop does while a worker waits for
/// it. `close` drops every job queued later without running it, as the real queue does once the loop has ended.
class ThreadedMainThread final : public MainThread {
public:
    ThreadedMainThread();
    ~ThreadedMainThread() override;

    void post(std::function<void()> job) override;
    void close() { m_closed = true; }

    size_t posts() const { return m_posts.load(); }
    bool is_current() const override { return std::this_thread::get_id() == m_thread.get_id(); }

private:
    BlockingQueue<std::function<void()>> m_jobs;
    std::atomic<size_t> m_posts{0};
    std::atomic<bool> m_closed{false};
    std::thread m_thread;
};

/// Corner windows in memory. The state is shared, so a test keeps a handle after handing the system to a service.
class FakeCornerWindowSystem final : public screen_corners::CornerWindowSystem {
public:
    struct State {
        std::mutex mutex;
        std::optional<unsigned> refuse_display;  ///< the index whose window cannot be created
        std::set<screen_corners::CornerWindowId> on_screen;
        /// "read" (the display query, see `note_reads`), "create {index} {radius}", "close {id} {id}…", in order
        std::vector<std::string> calls;
        bool called_off_main = false;  ///< any call that did not run on the main thread
        std::uint64_t next_id = 1;
    };

    FakeCornerWindowSystem(std::shared_ptr<State> state, const ThreadedMainThread& main_thread)
        : m_state(std::move(state)), m_main_thread(main_thread) {}

    Result<screen_corners::CornerWindowId> create_corner_window(const DisplayInfo& display, unsigned index,
                                                                double radius) override;
    void close_windows(const std::vector<screen_corners::CornerWindowId>& windows) override;

    /// Makes every question to `displays` a "read" in `state`'s calls, among the window operations.
    static void note_reads(FakeDisplays& displays, std::shared_ptr<State> state, const ThreadedMainThread& main_thread);

private:
    void note(std::string call);

    std::shared_ptr<State> m_state;
    const ThreadedMainThread& m_main_thread;
};

}  // namespace vortixa::testing
