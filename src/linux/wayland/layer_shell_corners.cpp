#include "linux/wayland/layer_shell_corners.h"

#include "linux/wayland/layer_shell_windows.h"

#include <gtk-layer-shell/gtk-layer-shell.h>

#include <string>

namespace vortixa::linux_backend {
namespace {

std::string display_error(const char* what, unsigned index) { return std::string(what) + std::to_string(index); }

void make_click_through(GtkWidget* widget, gpointer) {
    cairo_region_t* empty = cairo_region_create();
    gtk_widget_input_shape_combine_region(widget, empty);
    cairo_region_destroy(empty);
}

}  // namespace

LayerShellCorners::~LayerShellCorners() {
    m_monitor_signals.clear();
    for (auto& [id, pieces] : m_windows)
        for (auto& piece : pieces)
            gtk_widget_destroy(piece.window);
}

Result<screen_corners::CornerWindowId> LayerShellCorners::create_corner_window(const DisplayInfo& display,
                                                                               unsigned index, double radius) {
    GdkMonitor* monitor =
        monitor_at(display.frame.x + display.frame.width / 2, display.frame.y + display.frame.height / 2);
    if (!monitor || !gtk_layer_is_supported())
        return make_error(display_error("Could not create overlay for display ", index));
    std::vector<Piece> made;
    for (const auto& shape : screen_corners::corner_pieces(display, radius)) {
        GtkWidget* widget = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        GtkWindow* window = GTK_WINDOW(widget);
        gtk_window_set_title(window, "Vortixa Screen Corner");
        gtk_layer_init_for_window(window);
        gtk_layer_set_namespace(window, "vortixa-corner");
        gtk_layer_set_layer(window, GTK_LAYER_SHELL_LAYER_OVERLAY);
        gtk_layer_set_monitor(window, monitor);
        const bool left =
            shape.corner == screen_corners::Corner::TopLeft || shape.corner == screen_corners::Corner::BottomLeft;
        const bool top =
            shape.corner == screen_corners::Corner::TopLeft || shape.corner == screen_corners::Corner::TopRight;
        gtk_layer_set_anchor(window, left ? GTK_LAYER_SHELL_EDGE_LEFT : GTK_LAYER_SHELL_EDGE_RIGHT, TRUE);
        gtk_layer_set_anchor(window, top ? GTK_LAYER_SHELL_EDGE_TOP : GTK_LAYER_SHELL_EDGE_BOTTOM, TRUE);
        // In the output's very corner, over panels and bars.
        gtk_layer_set_exclusive_zone(window, -1);
        gtk_layer_set_keyboard_mode(window, GTK_LAYER_SHELL_KEYBOARD_MODE_NONE);
        if (GdkVisual* rgba = gdk_screen_get_rgba_visual(gtk_widget_get_screen(widget)))
            gtk_widget_set_visual(widget, rgba);
        gtk_widget_set_app_paintable(widget, TRUE);
        // Logical points: the pieces are physical pixels of a display of that scale.
        gtk_widget_set_size_request(widget, std::max(1, int(shape.frame.width / display.scale)),
                                    std::max(1, int(shape.frame.height / display.scale)));
        Piece piece{widget, std::make_unique<screen_corners::CornerPiece>(shape), display.scale};
        g_signal_connect(widget, "draw", G_CALLBACK(&on_draw), piece.shape.get());
        g_signal_connect(widget, "realize", G_CALLBACK(make_click_through), nullptr);
        // The compositor closes a layer surface whose output goes, which gtk-layer-shell passes on as a close
        // request: GTK would destroy the window under this object's feet. The displays' change replaces the
        // corners of an output that went.
        g_signal_connect(widget, "delete-event", G_CALLBACK(gtk_true), nullptr);
        made.push_back(std::move(piece));
    }
    if (made.size() != 4) {
        for (auto& piece : made)
            gtk_widget_destroy(piece.window);
        return make_error(display_error("Could not create corner mask for display ", index));
    }
    for (auto& piece : made)
        gtk_widget_show(piece.window);
    const auto id = screen_corners::CornerWindowId{m_next_id++};
    m_windows[id] = std::move(made);
    return id;
}

gboolean LayerShellCorners::on_draw(GtkWidget* widget, cairo_t* cr, gpointer data) {
    const auto* shape = static_cast<const screen_corners::CornerPiece*>(data);
    cairo_save(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(cr, 0, 0, 0, 0);
    cairo_paint(cr);
    // The mask is in physical pixels; the surface's drawing is in logical points at its scale.
    const double scale = std::max(1, gtk_widget_get_scale_factor(widget));
    cairo_scale(cr, 1.0 / scale, 1.0 / scale);
    cairo_set_source_rgba(cr, 0, 0, 0, 1);
    for (const auto& row : shape->mask)
        cairo_rectangle(cr, row.x, row.y, row.width, row.height);
    cairo_fill(cr);
    cairo_restore(cr);
    return TRUE;
}

void LayerShellCorners::close_windows(const std::vector<screen_corners::CornerWindowId>& ids) {
    for (const auto id : ids) {
        const auto found = m_windows.find(id);
        if (found == m_windows.end())
            continue;
        for (auto& piece : found->second)
            gtk_widget_destroy(piece.window);
        m_windows.erase(found);
    }
}

void LayerShellCorners::on_monitors_changed(gpointer data) {
    auto* self = static_cast<LayerShellCorners*>(data);
    if (self->m_changed)
        self->m_changed();
}

void LayerShellCorners::watch_display_changes(std::function<void()> changed) {
    m_changed = std::move(changed);
    GdkDisplay* display = gdk_display_get_default();
    if (!display)
        return;
    // An output's mode or scale changes with its monitor's geometry; a new or removed output adds or removes one.
    m_monitor_signals.emplace_back(gdk_display_get_default_screen(display), "monitors-changed",
                                   G_CALLBACK(+[](GdkScreen*, gpointer data) { on_monitors_changed(data); }), this);
    m_monitor_signals.emplace_back(
        display, "monitor-added",
        G_CALLBACK(+[](GdkDisplay*, GdkMonitor*, gpointer data) { on_monitors_changed(data); }), this);
    m_monitor_signals.emplace_back(
        display, "monitor-removed",
        G_CALLBACK(+[](GdkDisplay*, GdkMonitor*, gpointer data) { on_monitors_changed(data); }), this);
}

}  // namespace vortixa::linux_backend
