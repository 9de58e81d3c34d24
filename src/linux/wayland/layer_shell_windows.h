#pragma once

#include "linux/desktop_backend.h"
#include "linux/gobject_ptr.h"

#include <gtk/gtk.h>

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace vortixa::linux_backend {

/// The display whose GDK monitor holds `point` (desktop logical coordinates), else the first; null without any.
GdkMonitor* monitor_at(double x, double y);

/// The application's own windows as layer-shell surfaces (gtk-layer-shell) on the output that holds them:
/// - the overlay on the overlay layer, anchored to all four edges of its output and over panels (no exclusive
///   zone), click-through (its empty input region) and never taking the keyboard;
/// - the drawing toolbar on the overlay layer too (made after the overlay, so above it), taking clicks but never
///   the keyboard, at its place on the output;
/// - the scratchpad on the overlay layer as well (a fullscreen window covers the top layer), taking the keyboard
///   on demand: the compositor gives it the keyboard when it is shown and when it is clicked.
/// While a stroke is drawn the overlay also reads the pointer (`read_pointer`): it takes pointer input for that
/// long, and the compositor, which moves the pointer, tells it where the pointer is. Main thread only.
class LayerShellWindows final : public WindowServices {
public:
    void present_with_focus(GtkWindow* window) override;
    void prepare_window(GtkWindow* window, WindowRole role) override;
    void place_window(GtkWindow* window, const Rect& frame) override;
    Rect cover_with_overlay(GtkWindow* window, const overlay::OverlayPlacement& placement) override;
    void show_painting(GtkWindow* window, bool shown) override;
    /// The settings window is an ordinary Wayland window, which the compositor places.
    bool places_windows() const override { return false; }

    /// The overlay takes pointer input and reports every position the compositor gives it to `report`, until
    /// `stop_reading_pointer`. Nothing without an overlay.
    void read_pointer(std::function<void(Point, std::uint32_t)> report);
    /// The overlay lets the pointer through again; `then` runs once the empty input region is on its way to the
    /// compositor.
    void stop_reading_pointer(std::function<void()> then);
    /// The last position the overlay read, in desktop logical coordinates.
    std::optional<Point> last_pointer() const { return m_last_pointer; }

private:
    static gboolean on_overlay_event(GtkWidget* widget, GdkEvent* event, gpointer data);

    std::map<GtkWindow*, WindowRole> m_roles;
    GtkWindow* m_overlay = nullptr;
    Rect m_overlay_frame;
    std::function<void(Point, std::uint32_t)> m_report;
    std::vector<SignalConnection> m_overlay_events;
    SignalConnection m_after_paint;
    GdkFrameClock* m_after_paint_clock = nullptr;  // the clock m_after_paint is connected to
    std::vector<std::function<void()>> m_after_commit;
    std::optional<Point> m_last_pointer;
};

}  // namespace vortixa::linux_backend
