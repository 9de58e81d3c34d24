#pragma once

#include "linux/wake_fd.h"
#include "platform/frontmost_application.h"

#include <atomic>
#include <string>
#include <thread>

namespace vortixa::linux_backend {

/// Keeps a FrontmostApplicationCache current from `_NET_ACTIVE_WINDOW` changes on the root window, and its window
/// cache with the owner of every top-level window as it is mapped (its client window: the one with WM_STATE inside
/// a frame; Vortixa's own by `_NET_WM_PID`), so the listener looks up the window a press lands on without a round
/// trip. Runs a thread of
/// its own with its own X connection (XCB: its requests report errors as values, so a window that vanishes while
/// it is being read costs nothing). Each newly active window is resolved to a desktop entry (GTK application id,
/// WM_CLASS against StartupWMClass or the entry id, or the process executable against Exec); a window without one
/// stores none. Without a display, or after losing it, the thread retries every 1.5 s.
class X11ActiveWindowTracker {
public:
    /// `display_name` empty: the DISPLAY of the environment.
    X11ActiveWindowTracker(platform::FrontmostApplicationCache& cache, std::string display_name = {});
    ~X11ActiveWindowTracker();
    X11ActiveWindowTracker(const X11ActiveWindowTracker&) = delete;
    X11ActiveWindowTracker& operator=(const X11ActiveWindowTracker&) = delete;

private:
    void run();

    platform::FrontmostApplicationCache& m_cache;
    std::string m_display_name;
    WakeFd m_stop;
    std::thread m_thread;
};

}  // namespace vortixa::linux_backend
