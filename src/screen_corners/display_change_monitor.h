#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace vortixa::screen_corners {

/// Turns bursts of display-change notifications into one call: after the first notification it waits for the
/// display set to settle (400 ms), drops every notification that came meanwhile and runs `on_settled` once, on
/// its own thread "screen-corners". Destruction stops the thread, cutting a settling wait short; a settled call
/// already running is waited for.
class DisplayChangeMonitor {
public:
    static constexpr std::chrono::milliseconds kSettleDelay{400};

    /// `settle` replaces the settling wait (tests); it runs on the monitor thread without the monitor's lock held.
    explicit DisplayChangeMonitor(std::function<void()> on_settled, std::function<void()> settle = {});
    ~DisplayChangeMonitor();
    DisplayChangeMonitor(const DisplayChangeMonitor&) = delete;
    DisplayChangeMonitor& operator=(const DisplayChangeMonitor&) = delete;

    /// Reports a change of the display arrangement. Any thread; never waits for the settled call.
    void notify();

private:
    void run();
    void wait_to_settle();

    std::function<void()> m_on_settled;
    std::function<void()> m_settle;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_pending = false;
    bool m_stopping = false;
    std::thread m_thread;
};

}  // namespace vortixa::screen_corners
