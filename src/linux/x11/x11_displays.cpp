#include "linux/x11/x11_displays.h"

#include <gtk/gtk.h>

#include <X11/extensions/Xrandr.h>
#include <gdk/gdkx.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>

namespace vortixa::linux_backend {
namespace {

DisplayInfo display_of(GdkMonitor* monitor) {
    GdkRectangle geometry;
    gdk_monitor_get_geometry(monitor, &geometry);
    // X11 GDK names a monitor's model after its RandR output ("DP-1").
    const char* model = gdk_monitor_get_model(monitor);
    return {{static_cast<double>(geometry.x), static_cast<double>(geometry.y), static_cast<double>(geometry.width),
             static_cast<double>(geometry.height)},
            static_cast<double>(std::max(1, gdk_monitor_get_scale_factor(monitor))),
            gdk_monitor_is_primary(monitor) != FALSE,
            model ? model : ""};
}

struct MonitorListFree {
    void operator()(XRRMonitorInfo* monitors) const { XRRFreeMonitors(monitors); }
};

/// The name of `atom`, asked once: an atom keeps its name as long as the server runs.
std::string atom_name(Display* xdisplay, Atom atom, std::map<unsigned long, std::string>& names) {
    if (atom == None)
        return {};
    if (const auto known = names.find(atom); known != names.end())
        return known->second;
    char* name = XGetAtomName(xdisplay, atom);
    if (!name)
        return {};
    std::string copy(name);
    XFree(name);
    names.emplace(atom, copy);
    return copy;
}

/// The X server's own monitor list (RandR 1.5), in logical points. GDK drops the monitors that have no output of
/// their own, which is how a wide screen split into virtual monitors (`xrandr --setmonitor … none`) is described:
/// it would see one display where the user set up two. Nothing when the display is not X11 or the server has no
/// monitor list. Only the first monitor the server calls primary is marked so.
std::optional<std::vector<DisplayInfo>> randr_monitors(GdkDisplay* display,
                                                       std::map<unsigned long, std::string>& names) {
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
    std::vector<DisplayInfo> list;
    if (monitors) {
        // X11 GDK scales every monitor alike (GDK_SCALE); its logical points are the server's pixels divided by it.
        GdkMonitor* first = gdk_display_get_monitor(display, 0);
        const double scale = first ? std::max(1, gdk_monitor_get_scale_factor(first)) : 1.0;
        bool primary_seen = false;
        for (int index = 0; index < count; ++index) {
            const XRRMonitorInfo& monitor = monitors.get()[index];
            if (monitor.width <= 0 || monitor.height <= 0)
                continue;
            const bool primary = monitor.primary && !primary_seen;
            primary_seen = primary_seen || primary;
            list.push_back({{monitor.x / scale, monitor.y / scale, monitor.width / scale, monitor.height / scale},
                            scale,
                            primary,
                            atom_name(xdisplay, monitor.name, names)});
        }
    }
    if (gdk_x11_display_error_trap_pop(display) != 0 || list.empty())
        return std::nullopt;
    return list;
}

}  // namespace

Result<std::vector<DisplayInfo>> X11Displays::displays() {
    GdkDisplay* display = gdk_display_get_default();
    if (!display)
        return make_error("no display");
    if (auto monitors = randr_monitors(display, m_monitor_names))
        return std::move(*monitors);
    std::vector<DisplayInfo> list;
    const int count = gdk_display_get_n_monitors(display);
    for (int index = 0; index < count; ++index) {
        if (GdkMonitor* monitor = gdk_display_get_monitor(display, index))
            list.push_back(display_of(monitor));
    }
    return list;
}

std::optional<Point> X11Displays::pointer_location() {
    GdkDisplay* display = gdk_display_get_default();
    GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    if (!pointer)
        return std::nullopt;
    int x = 0;
    int y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    return Point{static_cast<double>(x), static_cast<double>(y)};
}

}  // namespace vortixa::linux_backend
