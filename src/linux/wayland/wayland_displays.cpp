/*
 * Answers display and pointer queries from GDK's default display. Both queries look it up afresh
 * on each call, so nothing is cached here. A pointer position comes from the overlay's last
 * reading if there is one, and otherwise from GDK.
 */
#include "linux/wayland/wayland_displays.h"

#include <gtk/gtk.h>

#include <algorithm>

namespace vortixa::linux_backend {
namespace {

DisplayInfo display_of(GdkMonitor* monitor) {
    GdkRectangle geometry;
    gdk_monitor_get_geometry(monitor, &geometry);
    // GDK names a Wayland output's model after its wl_output name where the compositor gives one.
    const char* model = gdk_monitor_get_model(monitor);
    // The scale is kept at 1 or more, and a null model becomes an empty name.
    return {{double(geometry.x), double(geometry.y), double(geometry.width), double(geometry.height)},
            double(std::max(1, gdk_monitor_get_scale_factor(monitor))),
            false,
            model ? model : ""};
}

}  // namespace

Result<std::vector<DisplayInfo>> WaylandDisplays::displays() {
    GdkDisplay* display = gdk_display_get_default();
    if (!display)
        return make_error("no display");
    std::vector<DisplayInfo> list;
    const int count = gdk_display_get_n_monitors(display);
    for (int index = 0; index < count; ++index)
        if (GdkMonitor* monitor = gdk_display_get_monitor(display, index))
            list.push_back(display_of(monitor));
    // A display without monitors gives an empty list, which is a success; only a missing display
    // is an error.
    return list;
}

std::optional<Point> WaylandDisplays::pointer_location() {
    // The overlay's reading comes first because GDK's answer below depends on the pointer being
    // over one of the program's windows.
    if (auto read = m_windows.last_pointer())
        return read;
    GdkDisplay* display = gdk_display_get_default();
    GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    if (!pointer)
        return std::nullopt;
    // GDK knows the pointer only over the program's own surfaces.
    if (!gdk_device_get_window_at_position(pointer, nullptr, nullptr))
        return std::nullopt;
    int x = 0;
    int y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    return Point{double(x), double(y)};
}

}  // namespace vortixa::linux_backend
