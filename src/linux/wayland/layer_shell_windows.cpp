#include "linux/wayland/layer_shell_windows.h"

#include <gtk-layer-shell/gtk-layer-shell.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace vortixa::linux_backend {
namespace {

Rect geometry_of(GdkMonitor* monitor) {
    GdkRectangle geometry;
    gdk_monitor_get_geometry(monitor, &geometry);
    return {double(geometry.x), double(geometry.y), double(geometry.width), double(geometry.height)};
}

const char* namespace_of(WindowRole role) {
    switch (role) {
    case WindowRole::Overlay: return "vortixa-overlay";
    case WindowRole::Toolbar: return "vortixa-toolbar";
    case WindowRole::Scratchpad: return "vortixa-scratchpad";
    }
    return "vortixa";
}

void set_input_region(GtkWindow* window, bool everywhere) {
    if (everywhere) {
        gtk_widget_input_shape_combine_region(GTK_WIDGET(window), nullptr);
        return;
    }
    cairo_region_t* empty = cairo_region_create();
    gtk_widget_input_shape_combine_region(GTK_WIDGET(window), empty);
    cairo_region_destroy(empty);
}

// Focus on demand came with version 4 of the protocol; a compositor that offers an older one (KWin 5.27 offers 3)
// refuses it, and there the scratchpad takes the keyboard exclusively while it is open.
GtkLayerShellKeyboardMode note_keyboard_mode() {
    return gtk_layer_get_protocol_version() >= 4 ? GTK_LAYER_SHELL_KEYBOARD_MODE_ON_DEMAND
                                                 : GTK_LAYER_SHELL_KEYBOARD_MODE_EXCLUSIVE;
}

}  // namespace

GdkMonitor* monitor_at(double x, double y) {
    GdkDisplay* display = gdk_display_get_default();
    if (!display)
        return nullptr;
    const int count = gdk_display_get_n_monitors(display);
    for (int index = 0; index < count; ++index) {
        GdkMonitor* monitor = gdk_display_get_monitor(display, index);
        const Rect frame = geometry_of(monitor);
        if (x >= frame.x && y >= frame.y && x < frame.x + frame.width && y < frame.y + frame.height)
            return monitor;
    }
    return count > 0 ? gdk_display_get_monitor(display, 0) : nullptr;
}

void LayerShellWindows::present_with_focus(GtkWindow* window) {
    // A layer surface that takes the keyboard on demand gets it when it maps; presenting it again would map it
    // anew. An ordinary window (the settings) is activated as GTK can without an activation token.
    if (m_roles.contains(window)) {
        gtk_widget_show(GTK_WIDGET(window));
        return;
    }
    gtk_window_present(window);
}

void LayerShellWindows::prepare_window(GtkWindow* window, WindowRole role) {
    m_roles[window] = role;
    if (GdkDisplay* display = gdk_display_get_default(); display && !std::exchange(m_watching_monitors, true))
        m_monitor_removed = SignalConnection(display, "monitor-removed", G_CALLBACK(&on_monitor_removed), this);
    m_destroy_signals[window] = SignalConnection(window, "destroy", G_CALLBACK(+[](GtkWidget* widget, gpointer data) {
                                                     static_cast<LayerShellWindows*>(data)->forget(GTK_WINDOW(widget));
                                                 }),
                                                 this);
    gtk_layer_init_for_window(window);
    gtk_layer_set_namespace(window, namespace_of(role));
    switch (role) {
    case WindowRole::Overlay:
        m_overlays[window];
        gtk_layer_set_layer(window, GTK_LAYER_SHELL_LAYER_OVERLAY);
        for (auto edge : {GTK_LAYER_SHELL_EDGE_LEFT, GTK_LAYER_SHELL_EDGE_RIGHT, GTK_LAYER_SHELL_EDGE_TOP,
                          GTK_LAYER_SHELL_EDGE_BOTTOM})
            gtk_layer_set_anchor(window, edge, TRUE);
        // Over panels and bars too, which reserve their zones for other surfaces.
        gtk_layer_set_exclusive_zone(window, -1);
        gtk_layer_set_keyboard_mode(window, GTK_LAYER_SHELL_KEYBOARD_MODE_NONE);
        // The pointer readings while a stroke is drawn.
        gtk_widget_add_events(GTK_WIDGET(window), GDK_POINTER_MOTION_MASK);
        break;
    case WindowRole::Toolbar:
        // The compositor closes a layer surface whose output goes, which gtk-layer-shell passes on as a close
        // request; GTK would destroy the toolbar while its drawing mode goes on. It moves to an output that stays
        // instead (on_monitor_removed).
        g_signal_connect(window, "delete-event", G_CALLBACK(gtk_true), nullptr);
        [[fallthrough]];
    case WindowRole::Scratchpad:
        // The overlay layer for both: compositors show a fullscreen window above the top layer, and a note opened
        // over a fullscreen window must show.
        gtk_layer_set_layer(window, GTK_LAYER_SHELL_LAYER_OVERLAY);
        gtk_layer_set_anchor(window, GTK_LAYER_SHELL_EDGE_LEFT, TRUE);
        gtk_layer_set_anchor(window, GTK_LAYER_SHELL_EDGE_TOP, TRUE);
        gtk_layer_set_keyboard_mode(
            window, role == WindowRole::Toolbar ? GTK_LAYER_SHELL_KEYBOARD_MODE_NONE : note_keyboard_mode());
        break;
    }
}

void LayerShellWindows::place_window(GtkWindow* window, const Rect& frame) {
    const auto found = m_roles.find(window);
    if (found == m_roles.end())
        return;
    GdkMonitor* monitor = monitor_at(frame.x + frame.width / 2, frame.y + frame.height / 2);
    if (!monitor)
        return;
    if (gtk_layer_get_monitor(window) != monitor)
        gtk_layer_set_monitor(window, monitor);
    const Rect output = geometry_of(monitor);
    // A layer surface takes its size from the window's size request: without one, a window holding a web view
    // is never drawn (gtk-layer-shell 0.8 with WebKitGTK).
    if (frame.width >= 1 && frame.height >= 1)
        gtk_widget_set_size_request(GTK_WIDGET(window), static_cast<int>(std::lround(frame.width)),
                                    static_cast<int>(std::lround(frame.height)));
    // Surfaces stay on their output, whole.
    const double left = std::clamp(frame.x - output.x, 0.0, std::max(0.0, output.width - frame.width));
    const double top = std::clamp(frame.y - output.y, 0.0, std::max(0.0, output.height - frame.height));
    gtk_layer_set_margin(window, GTK_LAYER_SHELL_EDGE_LEFT, static_cast<int>(std::lround(left)));
    gtk_layer_set_margin(window, GTK_LAYER_SHELL_EDGE_TOP, static_cast<int>(std::lround(top)));
}

std::vector<Rect> LayerShellWindows::overlay_surfaces(const overlay::OverlayPlacement& placement) {
    std::vector<Rect> frames;
    if (GdkDisplay* display = gdk_display_get_default()) {
        const int count = gdk_display_get_n_monitors(display);
        for (int index = 0; index < count; ++index) {
            GdkMonitor* monitor = gdk_display_get_monitor(display, index);
            // An output that has just come may not have told its size yet: its surface comes once it has.
            const Rect frame = monitor ? geometry_of(monitor) : Rect{};
            if (frame.width >= 1 && frame.height >= 1)
                frames.push_back(frame);
        }
    }
    if (frames.empty())
        frames.push_back(placement.home);
    return frames;
}

void LayerShellWindows::cover_with_overlay(GtkWindow* window, const Rect& frame) {
    const auto found = m_overlays.find(window);
    GdkMonitor* monitor = monitor_at(frame.x + frame.width / 2, frame.y + frame.height / 2);
    if (found == m_overlays.end() || !monitor)
        return;
    // Moving a layer surface to another output maps it anew there: only when its output changes.
    if (gtk_layer_get_monitor(window) != monitor)
        gtk_layer_set_monitor(window, monitor);
    // Anchored to the output's four edges: the compositor sizes it to the output.
    found->second.frame = geometry_of(monitor);
}

void LayerShellWindows::show_painting(GtkWindow* window, bool shown) {
    // No Wayland protocol of GTK 3 sets a surface's opacity: the web view is drawn with it instead. GDK
    // composites its child windows itself, so at 0 the surface's buffer is transparent while the page paints on.
    if (GtkWidget* child = gtk_bin_get_child(GTK_BIN(window)))
        gtk_widget_set_opacity(child, shown ? 1.0 : 0.0);
}

void LayerShellWindows::read_pointer(std::function<void(Point, std::uint32_t)> report) {
    if (m_overlays.empty())
        return;
    m_report = std::move(report);
    m_overlay_events.clear();
    // The pointer is on one output at a time, and the compositor tells the surface there: each surface reads it.
    for (const auto& [window, surface] : m_overlays) {
        // The web view's own window receives the pointer; its handlers run after these and still see every event.
        GtkWidget* view = gtk_bin_get_child(GTK_BIN(window));
        if (!view)
            continue;
        m_overlay_events.emplace_back(view, "motion-notify-event", G_CALLBACK(&on_overlay_event), this);
        set_input_region(window, true);
    }
}

void LayerShellWindows::stop_reading_pointer(std::function<void()> then) {
    m_report = nullptr;
    m_overlay_events.clear();
    // GDK commits a region with its surface's next frame, after painting; what waits for them (a replayed click,
    // which must reach the window below whichever output it is on) goes once every surface's commit is on its
    // way to the compositor. A round trip here could deadlock with GDK's own pending read of the connection.
    std::vector<std::pair<GdkWindow*, GdkFrameClock*>> painting;
    for (auto& [window, surface] : m_overlays) {
        set_input_region(window, false);
        // An unmapped surface paints no frame, and takes no pointer either.
        GdkWindow* native =
            gtk_widget_get_mapped(GTK_WIDGET(window)) ? gtk_widget_get_window(GTK_WIDGET(window)) : nullptr;
        GdkFrameClock* clock = native ? gdk_window_get_frame_clock(native) : nullptr;
        if (!clock)
            continue;
        if (surface.clock != clock) {
            surface.clock = clock;
            surface.after_paint = SignalConnection(clock, "after-paint", G_CALLBACK(&on_after_paint), this);
        }
        m_commits_waiting.insert(window);
        painting.emplace_back(native, clock);
    }
    m_after_commit.push_back(std::move(then));
    if (painting.empty()) {
        run_after_commit();
        return;
    }
    for (const auto& [native, clock] : painting) {
        gdk_window_invalidate_rect(native, nullptr, FALSE);
        gdk_frame_clock_request_phase(clock, GDK_FRAME_CLOCK_PHASE_AFTER_PAINT);
    }
}

void LayerShellWindows::on_after_paint(GdkFrameClock* clock, gpointer data) {
    auto* self = static_cast<LayerShellWindows*>(data);
    for (const auto& [window, surface] : self->m_overlays)
        if (surface.clock == clock)
            self->m_commits_waiting.erase(window);
    if (self->m_commits_waiting.empty() && !self->m_after_commit.empty()) {
        gdk_display_flush(gdk_display_get_default());
        self->run_after_commit();
    }
}

void LayerShellWindows::run_after_commit() {
    for (auto& job : std::exchange(m_after_commit, {}))
        if (job)
            job();
}

void LayerShellWindows::on_monitor_removed(GdkDisplay* display, GdkMonitor* gone, gpointer data) {
    auto* self = static_cast<LayerShellWindows*>(data);
    GdkMonitor* remaining = nullptr;
    for (int index = 0; !remaining && index < gdk_display_get_n_monitors(display); ++index)
        if (GdkMonitor* monitor = gdk_display_get_monitor(display, index); monitor != gone)
            remaining = monitor;
    for (const auto& [window, role] : self->m_roles) {
        // The overlay's surfaces follow the displays themselves (one per output).
        if (role == WindowRole::Overlay || gtk_layer_get_monitor(window) != gone)
            continue;
        // gtk-layer-shell would map the window again on the output that went, shown or hidden: it goes to one
        // that stays, where it was on the old one, or to the compositor's choice when none is left.
        if (!remaining) {
            gtk_layer_set_monitor(window, nullptr);
            continue;
        }
        const Rect output = geometry_of(remaining);
        int width = 0;
        int height = 0;
        gtk_window_get_size(window, &width, &height);
        self->place_window(window, Rect{output.x + gtk_layer_get_margin(window, GTK_LAYER_SHELL_EDGE_LEFT),
                                        output.y + gtk_layer_get_margin(window, GTK_LAYER_SHELL_EDGE_TOP),
                                        double(width), double(height)});
    }
}

void LayerShellWindows::forget(GtkWindow* window) {
    m_roles.erase(window);
    m_overlays.erase(window);
    m_destroy_signals.erase(window);
    // A surface that goes commits nothing more, and takes no pointer either.
    if (m_commits_waiting.erase(window) && m_commits_waiting.empty())
        run_after_commit();
}

gboolean LayerShellWindows::on_overlay_event(GtkWidget* widget, GdkEvent* event, gpointer data) {
    auto* self = static_cast<LayerShellWindows*>(data);
    // Motion only: it carries the compositor's own time of the move (GDK stamps an enter with its own clock at
    // arrival), and the compositor sends motion with the enter.
    if (event->type != GDK_MOTION_NOTIFY)
        return FALSE;
    double x = event->motion.x;
    double y = event->motion.y;
    // From the event's window (the web view's) to the surface, then to the desktop.
    GtkWidget* toplevel_widget = gtk_widget_get_toplevel(widget);
    const auto surface = self->m_overlays.find(GTK_WINDOW(toplevel_widget));
    if (surface == self->m_overlays.end())
        return FALSE;
    GdkWindow* toplevel = gtk_widget_get_window(toplevel_widget);
    for (GdkWindow* window = event->any.window; window && window != toplevel;
         window = gdk_window_get_effective_parent(window)) {
        int dx = 0;
        int dy = 0;
        gdk_window_get_position(window, &dx, &dy);
        x += dx;
        y += dy;
    }
    const Point point{x + surface->second.frame.x, y + surface->second.frame.y};
    self->m_last_pointer = point;
    if (self->m_report)
        self->m_report(point, event->motion.time);
    return FALSE;
}

}  // namespace vortixa::linux_backend
