#include "linux/x11/x11_displays.h"

#include <gtk/gtk.h>

#include <X11/extensions/Xrandr.h>
#include <gdk/gdkx.h>

#include <algorithm>
#include <memory>

namespace vortixa::linux_backend {
namespace {

Rect frame_of(GdkMonitor* monitor) {
    GdkRectangle geometry;
    gdk_monitor_get_geometry(monitor, &geometry);
    return {static_cast<double>(geometry.x), static_cast<double>(geometry.y), static_cast<double>(geometry.width),
            static_cast<double>(geometry.height)};
}

struct MonitorListFree {
    void operator()(XRRMonitorInfo* monitors) const { XRRFreeMonitors(monitors); }
};

/// The X server's own monitor list (RandR 1.5), in logical points. GDK drops the monitors that have no output of
/// their own, which is how a wide screen split into virtual monitors (`xrandr --setmonitor … none`) is described:
/// it would see one display where the user set up two. Nothing when the display is not X11 or the server has no
/// monitor list. `primary` receives the index of the primary monitor, if the server names one.
std::optional<std::vector<Rect>> randr_monitors(GdkDisplay* display, std::optional<size_t>* primary) {
    if (!GDK_IS_X11_DISPLAY(display))
        return std::nullopt;
    Display* xdisplay = GDK_DISPLAY_XDISPLAY(display);
    int event_base = 0;
    int error_base = 0;
    int major = 0;
    int minor = 0;
    if (!XRRQueryExtension(xdisplay, &event_base, &error_base) || !XRRQueryVersion(xdisplay, &major, &minor) ||
        (major == 1 && minor < 5) || major < 1)
        return std::nullopt;
    gdk_x11_display_error_trap_push(display);
    int count = 0;
    std::unique_ptr<XRRMonitorInfo, MonitorListFree> monitors(
        XRRGetMonitors(xdisplay, DefaultRootWindow(xdisplay), True, &count));
    if (gdk_x11_display_error_trap_pop(display) != 0 || !monitors || count <= 0)
        return std::nullopt;
    // X11 GDK scales every monitor alike (GDK_SCALE); its logical points are the server's pixels divided by it.
    GdkMonitor* first = gdk_display_get_monitor(display, 0);
    const double scale = first ? std::max(1, gdk_monitor_get_scale_factor(first)) : 1.0;
    std::vector<Rect> frames;
    for (int index = 0; index < count; ++index) {
        const XRRMonitorInfo& monitor = monitors.get()[index];
        if (monitor.width <= 0 || monitor.height <= 0)
            continue;
        if (monitor.primary && primary && !*primary)
            *primary = frames.size();
        frames.push_back({monitor.x / scale, monitor.y / scale, monitor.width / scale, monitor.height / scale});
    }
    if (frames.empty())
        return std::nullopt;
    return frames;
}

}  // namespace

Result<std::vector<Rect>> X11Displays::displays() {
    GdkDisplay* display = gdk_display_get_default();
    if (!display)
        return make_error("no display");
    if (auto frames = randr_monitors(display, nullptr))
        return std::move(*frames);
    std::vector<Rect> frames;
    const int count = gdk_display_get_n_monitors(display);
    for (int index = 0; index < count; ++index) {
        if (GdkMonitor* monitor = gdk_display_get_monitor(display, index))
            frames.push_back(frame_of(monitor));
    }
    return frames;
}

Result<std::optional<Rect>> X11Displays::primary_display() {
    GdkDisplay* display = gdk_display_get_default();
    if (!display)
        return make_error("no display");
    std::optional<size_t> primary_index;
    if (auto frames = randr_monitors(display, &primary_index)) {
        if (!primary_index)
            return std::optional<Rect>();
        return std::optional<Rect>((*frames)[*primary_index]);
    }
    GdkMonitor* primary = gdk_display_get_primary_monitor(display);
    if (!primary)
        return std::optional<Rect>();
    return std::optional<Rect>(frame_of(primary));
}

std::optional<gesture::GesturePoint> X11Displays::pointer_location() {
    GdkDisplay* display = gdk_display_get_default();
    GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    if (!pointer)
        return std::nullopt;
    int x = 0;
    int y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    return gesture::GesturePoint{static_cast<double>(x), static_cast<double>(y)};
}

}  // namespace vortixa::linux_backend
