/*
 * Answers where the monitors and the pointer are by asking GDK afresh on each call, so nothing
 * kept here can go stale when monitors change. Both monitor queries share one conversion to the
 * overlay's rectangles.
 */
#include "linux/app/gdk_displays.h"

#include <gtk/gtk.h>

namespace vortixa::linux_app {
namespace {

// GDK measures in application pixels across the whole desktop: a monitor to the right of one 1920
// wide may give x = 1920.
overlay::OverlayRect frame_of(GdkMonitor* monitor) {
    GdkRectangle geometry;
    gdk_monitor_get_geometry(monitor, &geometry);
    return {static_cast<double>(geometry.x), static_cast<double>(geometry.y), static_cast<double>(geometry.width),
            static_cast<double>(geometry.height)};
}

}  // namespace

Result<std::vector<overlay::OverlayRect>> GdkDisplays::displays() {
    GdkDisplay* display = gdk_display_get_default();
    if (!display)
        return make_error("no display");
    std::vector<overlay::OverlayRect> frames;
    const int count = gdk_display_get_n_monitors(display);
    for (int index = 0; index < count; ++index) {
        // GDK answers null for an index it no longer has, so the list can be shorter than `count`.
        if (GdkMonitor* monitor = gdk_display_get_monitor(display, index))
            frames.push_back(frame_of(monitor));
    }
    return frames;
}

Result<std::optional<overlay::OverlayRect>> GdkDisplays::primary_display() {
    GdkDisplay* display = gdk_display_get_default();
    if (!display)
        return make_error("no display");
    GdkMonitor* primary = gdk_display_get_primary_monitor(display);
    // Having no primary monitor is a success with an empty value; only a missing display is an
    // error.
    if (!primary)
        return std::optional<overlay::OverlayRect>();
    return std::optional<overlay::OverlayRect>(frame_of(primary));
}

std::optional<gesture::GesturePoint> GdkDisplays::pointer_location() {
    GdkDisplay* display = gdk_display_get_default();
    GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    // A missing display, seat or pointer all end here as "no position".
    if (!pointer)
        return std::nullopt;
    int x = 0;
    int y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    return gesture::GesturePoint{static_cast<double>(x), static_cast<double>(y)};
}

}  // namespace vortixa::linux_app
