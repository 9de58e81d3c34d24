#pragma once

#include "common/display.h"
#include "linux/desktop_backend.h"
#include "linux/gobject_ptr.h"
#include "screen_corners/screen_corners_service.h"

#include <gdk/gdk.h>

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

namespace vortixa::linux_backend {

/// The painted screen corners on X11, with or without a compositor: each corner of a display is a small
/// override-redirect window whose X shape is the area outside the rounded corner (the server paints it with its
/// black background pixel), with an empty input shape so clicks reach the window below. The windows stay above
/// normal windows: whenever another top-level window is mapped or restacked, they are raised again. Sizes are
/// physical pixels (the displays' logical frames times their scale factor). Main thread only.
class X11CornerWindows final : public CornerWindows {
public:
    /// `displays` is asked only to notice changes the server does not announce; it must outlive the windows.
    explicit X11CornerWindows(DisplayQuery& displays);
    /// Removes every corner window still on screen and stops watching the root window.
    ~X11CornerWindows() override;
    X11CornerWindows(const X11CornerWindows&) = delete;
    X11CornerWindows& operator=(const X11CornerWindows&) = delete;

    Result<screen_corners::CornerWindowId> create_corner_window(const DisplayInfo& display, unsigned index,
                                                                double radius) override;
    void close_windows(const std::vector<screen_corners::CornerWindowId>& windows) override;

    /// Calls `changed` on the main thread whenever the X server reports that screens or outputs changed (RandR),
    /// when GDK's monitor list changes, and when the display list differs from the one the corners were last
    /// built for: the server announces no change of a monitor that a user split off with `xrandr --setmonitor`,
    /// so while corners are shown the list is compared every 2 seconds (one short round trip) with the frames of
    /// the corner windows on screen.
    void watch_display_changes(std::function<void()> changed) override;

private:
    static GdkFilterReturn on_root_event(GdkXEvent* xevent, GdkEvent* event, gpointer data);
    static gboolean on_poll(gpointer data);
    void schedule_raise();
    void raise_all();
    bool is_ours(unsigned long window) const;
    bool corners_fit(const std::vector<Rect>& frames) const;

    /// The four windows of one display's corners and the display frame they were made for.
    struct Corners {
        Rect display;
        std::vector<unsigned long> windows;
    };

    DisplayQuery& m_displays;
    std::map<screen_corners::CornerWindowId, Corners> m_windows;
    std::uint64_t m_next_id = 1;
    std::function<void()> m_changed;
    int m_randr_event_base = -1;
    SourceId m_raise_source;
    SourceId m_poll_source;
    SignalConnection m_monitors_changed;
    std::vector<Rect> m_reported;  ///< the display frames last reported as changed, while the corners do not fit them
};

}  // namespace vortixa::linux_backend
