#include "linux/wayland/wayland_displays.h"

#include <gtk/gtk.h>

namespace vortixa::linux_backend {
namespace {

Rect frame_of(GdkMonitor* monitor) {
    GdkRectangle geometry;
    gdk_monitor_get_geometry(monitor, &geometry);
    return {double(geometry.x), double(geometry.y), double(geometry.width), double(geometry.height)};
}

}  // namespace

Result<std::vector<Rect>> WaylandDisplays::displays() {
    GdkDisplay* display = gdk_display_get_default();
    if (!display)
        return make_error("no display");
    std::vector<Rect> frames;
    const int count = gdk_display_get_n_monitors(display);
    for (int index = 0; index < count; ++index)
        if (GdkMonitor* monitor = gdk_display_get_monitor(display, index))
            frames.push_back(frame_of(monitor));
    return frames;
}

Result<std::optional<Rect>> WaylandDisplays::primary_display() {
    GdkDisplay* display = gdk_display_get_default();
    if (!display)
        return make_error("no display");
    // Wayland names no primary output; GDK answers the first.
    GdkMonitor* primary = gdk_display_get_primary_monitor(display);
    if (!primary)
        return std::optional<Rect>();
    return std::optional<Rect>(frame_of(primary));
}

std::optional<gesture::GesturePoint> WaylandDisplays::pointer_location() {
    if (auto read = m_windows.last_pointer())
        return read;
    GdkDisplay* display = gdk_display_get_default();
    GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    if (!pointer)
        return std::nullopt;
    GdkWindow* over = gdk_device_get_window_at_position(pointer, nullptr, nullptr);
    if (!over)
        return std::nullopt;
    int x = 0;
    int y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    return gesture::GesturePoint{double(x), double(y)};
}

}  // namespace vortixa::linux_backend
