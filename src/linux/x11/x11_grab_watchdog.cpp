#include "linux/x11/x11_grab_watchdog.h"

#include "common/thread_name.h"

#include <poll.h>

#include <condition_variable>
#include <utility>

namespace vortixa::linux_backend {

X11GrabWatchdog::X11GrabWatchdog(xcb_connection_t* connection, std::chrono::milliseconds limit, Report report)
    : m_connection(connection), m_limit(limit), m_report(std::move(report)) {}

X11GrabWatchdog::~X11GrabWatchdog() {
    if (m_thread.joinable()) {
        m_thread.request_stop();
        m_thread.join();
    }
}

void X11GrabWatchdog::start() {
    if (!m_thread.joinable())
        m_thread = std::jthread([this](std::stop_token stop) { watch(stop); });
}

void X11GrabWatchdog::waiting(bool waiting) {
    m_waiting.store(waiting);
    m_progress.fetch_add(1);
}

bool X11GrabWatchdog::answer(std::uint8_t mode, xcb_timestamp_t time) {
    std::lock_guard lock(m_answer_mutex);
    if (m_answered)
        return false;
    xcb_allow_events(m_connection, mode, time);
    // Under the lock, so that the watchdog, which looks at the progress under it too, sees this answer.
    m_progress.fetch_add(1);
    return true;
}

bool X11GrabWatchdog::take_answered() {
    std::lock_guard lock(m_answer_mutex);
    return std::exchange(m_answered, false);
}

// A listener waiting for events with none there is idle; one that is not waiting, or does not wake for events
// that are there, has stalled once that lasts.
bool X11GrabWatchdog::busy_or_waited_for() const {
    if (!m_waiting.load())
        return true;
    pollfd check{xcb_get_file_descriptor(m_connection), POLLIN, 0};
    return ::poll(&check, 1, 0) == 1 && (check.revents & POLLIN);
}

void X11GrabWatchdog::watch(std::stop_token stop) {
    set_current_thread_name("x11-grab-watch");
    const auto tick = std::max(m_limit / 4, std::chrono::milliseconds(1));
    std::mutex sleep_mutex;
    std::condition_variable_any sleeper;
    constexpr auto kNotStalled = std::chrono::steady_clock::time_point::max();
    auto stalled_since = kNotStalled;
    std::uint64_t seen_progress = m_progress.load();
    bool reported = false;
    while (!stop.stop_requested()) {
        {
            std::unique_lock lock(sleep_mutex);
            sleeper.wait_for(lock, stop, tick, [] { return false; });
        }
        const std::uint64_t progress = m_progress.load();
        if (progress != seen_progress) {
            if (reported)
                m_report("the input listener is running again; trigger presses are captured again");
            seen_progress = progress;
            stalled_since = kNotStalled;
            reported = false;
            continue;
        }
        if (!busy_or_waited_for()) {
            stalled_since = kNotStalled;
            continue;
        }
        const auto now = std::chrono::steady_clock::now();
        if (stalled_since == kNotStalled)
            stalled_since = now;
        if (now - stalled_since < m_limit)
            continue;
        {
            std::lock_guard lock(m_answer_mutex);
            if (m_progress.load() != seen_progress)
                continue;
            // CurrentTime: the watchdog never saw the events. Requests that thaw nothing our grabs froze do
            // nothing, and a late answer of the listener's carries its press's time, older than any grab since,
            // which the server ignores.
            xcb_allow_events(m_connection, XCB_ALLOW_REPLAY_POINTER, XCB_CURRENT_TIME);
            xcb_allow_events(m_connection, XCB_ALLOW_REPLAY_KEYBOARD, XCB_CURRENT_TIME);
            xcb_flush(m_connection);
            m_answered = true;
        }
        stalled_since = kNotStalled;  // answers again a limit later while the stall lasts
        if (!reported)
            m_report("the input listener stalled; trigger presses are handed on to the windows until it recovers");
        reported = true;
    }
}

}  // namespace vortixa::linux_backend
