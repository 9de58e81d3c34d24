#pragma once

#include <xcb/xcb.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace vortixa::linux_backend {

/// Keeps a stalled listener from leaving the user without a pointer. The listener's passive button grabs are
/// synchronous: at each trigger press the X server freezes the pointer (and, while Escape is grabbed, the keyboard
/// at an Escape) until the listener answers. When the listener has not come round for `limit` while it was busy
/// or events waited for it, the watchdog answers in its place on the listener's own connection (XCB connections
/// may be shared between threads): it replays whatever the listener's grabs hold frozen, so a press reaches the
/// window under the pointer as if it had never been grabbed. It goes on doing so every `limit` while the stall
/// lasts. The listener learns of it with `take_answered` once it runs again, and drops what it missed.
///
/// The watchdog replays rather than letting the press through asynchronously: that would keep the press ours and
/// send its drags to a listener that does not read them, leaving the user without clicks until the button is up.
/// Answers never cross: the listener answers through `answer`, which refuses once the watchdog has answered, and
/// the watchdog answers only when nothing of the listener's came in since it last looked.
class X11GrabWatchdog {
public:
    using Report = std::function<void(const std::string&)>;

    /// A watchdog over `connection`, which must outlive it.
    X11GrabWatchdog(xcb_connection_t* connection, std::chrono::milliseconds limit, Report report);
    ~X11GrabWatchdog();
    X11GrabWatchdog(const X11GrabWatchdog&) = delete;
    X11GrabWatchdog& operator=(const X11GrabWatchdog&) = delete;

    /// Starts watching, once the grabs are taken: until then nothing can be frozen, and taking them (hundreds of
    /// requests) is no stall.
    void start();
    /// Listener: it is about to wait for events (true) or is back from waiting (false).
    void waiting(bool waiting);
    /// Listener: it handled an event.
    void progressed() { m_progress.fetch_add(1); }
    /// Listener: answers what it was sent (an AllowEvents `mode` for the event at `time`). False, sending nothing,
    /// when the watchdog has answered since the listener last took its answers: that press is no longer ours.
    bool answer(std::uint8_t mode, xcb_timestamp_t time);
    /// Listener: whether the watchdog answered since the last call; the listener then drops what the stall left
    /// behind and tells the capture that the press it was holding is lost.
    bool take_answered();

private:
    void watch(std::stop_token stop);
    bool busy_or_waited_for() const;

    xcb_connection_t* m_connection;
    std::chrono::milliseconds m_limit;
    Report m_report;
    std::atomic<std::uint64_t> m_progress{0};
    std::atomic<bool> m_waiting{false};
    std::mutex m_answer_mutex;
    bool m_answered = false;  // under m_answer_mutex
    std::jthread m_thread;
};

}  // namespace vortixa::linux_backend
