#pragma once

#include "linux/desktop_backend.h"
#include "linux/gobject_ptr.h"

#include <gtk/gtk.h>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace vortixa::linux_backend {

/// The display whose GDK monitor holds `point` (desktop logical coordinates), else the first; null without any.
GdkMonitor* monitor_at(double x, double y);

/// The application's own windows as layer-shell surfaces (gtk-layer-shell) on the output that holds them:
/// - the overlay on the overlay layer, one surface per output (a layer surface belongs to one), each anchored to
///   all four edges of its output and over panels (no exclusive zone), click-through (its empty input region) and
///   never taking the keyboard;
/// - the drawing toolbar on the overlay layer too (made after the overlay, so above it), taking clicks but never
///   the keyboard, at its place on the output;
/// - the scratchpad on the overlay layer as well (a fullscreen window covers the top layer), taking the keyboard
///   on demand: the compositor gives it the keyboard when it is shown and when it is clicked.
/// While a stroke is drawn the overlay also reads the pointer (`read_pointer`): its surfaces take pointer input for
/// that long, and the compositor, which moves the pointer, tells the one under the pointer where it is. Main thread
/// only.
class LayerShellWindows final : public WindowServices {
public:
    void present_with_focus(GtkWindow* window) override;
    void prepare_window(GtkWindow* window, WindowRole role) override;
    void place_window(GtkWindow* window, const Rect& frame) override;
    /// Every output's frame, in GDK's order of the outputs.
    std::vector<Rect> overlay_surfaces(const overlay::OverlayPlacement& placement) override;
    void cover_with_overlay(GtkWindow* window, const Rect& frame) override;
    void show_painting(GtkWindow* window, bool shown) override;
    /// The settings window is an ordinary Wayland window, which the compositor places.
    bool places_windows() const override { return false; }

    /// The overlay's surfaces take pointer input and report every position the compositor gives them to `report`,
    /// until `stop_reading_pointer`. Nothing without an overlay.
    void read_pointer(std::function<void(Point, std::uint32_t)> report);
    /// The overlay lets the pointer through again; `then` runs once the empty input regions of all its surfaces
    /// are on their way to the compositor.
    void stop_reading_pointer(std::function<void()> then);
    /// The last position the overlay read, in desktop logical coordinates.
    std::optional<Point> last_pointer() const { return m_last_pointer; }

private:
    static gboolean on_overlay_event(GtkWidget* widget, GdkEvent* event, gpointer data);
    static void on_after_paint(GdkFrameClock* clock, gpointer data);
    /// Moves the toolbar and the scratchpad off an output that goes.
    static void on_monitor_removed(GdkDisplay* display, GdkMonitor* gone, gpointer data);
    /// Forgets a window that is being destroyed (an overlay surface whose output went).
    void forget(GtkWindow* window);
    /// Runs what waited for the empty input regions, at once.
    void run_after_commit();

    /// One surface of the overlay: the output frame it covers, and its frame clock's after-paint signal.
    struct OverlaySurface {
        Rect frame;
        GdkFrameClock* clock = nullptr;  // the clock `after_paint` is connected to
        SignalConnection after_paint;
    };

    std::map<GtkWindow*, WindowRole> m_roles;
    std::map<GtkWindow*, SignalConnection> m_destroy_signals;
    bool m_watching_monitors = false;
    SignalConnection m_monitor_removed;
    std::map<GtkWindow*, OverlaySurface> m_overlays;
    std::function<void(Point, std::uint32_t)> m_report;
    std::vector<SignalConnection> m_overlay_events;
    /// The surfaces whose next paint commits the empty input region that `m_after_commit` waits for.
    std::set<GtkWindow*> m_commits_waiting;
    std::vector<std::function<void()>> m_after_commit;
    std::optional<Point> m_last_pointer;
};

}  // namespace vortixa::linux_backend
