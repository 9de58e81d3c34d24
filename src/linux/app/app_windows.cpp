#include "linux/app/app_windows.h"

#include <malloc.h>

#include <cmath>
#include <optional>
#include <string>
#include <utility>

namespace vortixa::linux_app {
namespace {

constexpr int kMainWidth = 920;
constexpr int kMainHeight = 620;
/// The corner radius of the toolbar page's card (its stylesheet's `.toolbar-page`).
constexpr double kToolbarCornerRadius = 12;
/// Frames the overlay page may report ahead of its paint acknowledgements; older ones are forgotten.
constexpr size_t kMaxUnpaintedFrames = 16;

void raise_window(GtkWindow* window) {
    if (GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(window)))
        gdk_window_raise(native);
}

bool is_composited(GtkWindow* window) { return gdk_screen_is_composited(gtk_widget_get_screen(GTK_WIDGET(window))); }

}  // namespace

void apply_window_theme(GtkWindow* window, config::AppearancePreference appearance) {
    GtkSettings* settings = gtk_settings_get_for_screen(gtk_widget_get_screen(GTK_WIDGET(window)));
    if (!settings)
        return;
    // What the system asked for before Vortixa changed anything; "auto" goes back to it.
    static const std::optional<gboolean> system_prefers_dark = [settings] {
        gboolean dark = FALSE;
        g_object_get(settings, "gtk-application-prefer-dark-theme", &dark, nullptr);
        return std::optional<gboolean>(dark);
    }();
    gboolean dark = system_prefers_dark.value_or(FALSE);
    if (appearance == config::AppearancePreference::Dark)
        dark = TRUE;
    else if (appearance == config::AppearancePreference::Light)
        dark = FALSE;
    // Setting the property, even to the value it has, makes GTK load its theme again: a few hundred milliseconds
    // of start-up and of every appearance change, for each window.
    gboolean current = FALSE;
    g_object_get(settings, "gtk-application-prefer-dark-theme", &current, nullptr);
    if (current != dark)
        g_object_set(settings, "gtk-application-prefer-dark-theme", dark, nullptr);
}

MainWindow::MainWindow(WebViewHost& host, linux_backend::WindowServices& windows, PageLoading loading,
                       WindowMemory memory)
    : m_windows(windows),
      m_memory(std::move(memory)),
      m_window(host, WebWindowSpec{"main", "Vortixa", "", WindowStyle::Decorated, kMainWidth, kMainHeight},
               PageLoading::OnDemand) {
    GdkGeometry hints{};
    hints.min_width = kMainWidth;
    hints.min_height = kMainHeight;
    gtk_window_set_geometry_hints(m_window.window(), nullptr, &hints, GDK_HINT_MIN_SIZE);
    gtk_window_set_position(m_window.window(), GTK_WIN_POS_CENTER);
    if (m_memory.file)
        m_geometry = m_memory.file->saved();
    restore_geometry(true);
    GtkWindow* window = m_window.window();
    m_signals.emplace_back(window, "map", G_CALLBACK(&MainWindow::on_state_changed), this);
    m_signals.emplace_back(window, "unmap", G_CALLBACK(&MainWindow::on_state_changed), this);
    m_signals.emplace_back(
        window, "notify::is-active",
        G_CALLBACK(+[](GtkWidget* widget, GParamSpec*, gpointer data) { on_state_changed(widget, data); }), this);
    // Closing the window only hides it.
    m_signals.emplace_back(window, "delete-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer data) -> gboolean {
                               static_cast<MainWindow*>(data)->hide();
                               return TRUE;
                           }),
                           this);
    if (loading == PageLoading::AtCreation)
        load_page();
}

void MainWindow::remember_at_quit() {
    if (m_window.is_visible())
        remember_geometry();
}

void MainWindow::hide() {
    if (m_window.is_visible())
        remember_geometry();
    gtk_widget_hide(GTK_WIDGET(m_window.window()));
}

void MainWindow::remember_geometry() {
    GtkWindow* window = m_window.window();
    if (!gtk_widget_get_realized(GTK_WIDGET(window)))
        return;
    // A maximized or full-screen window comes back in the size it had before.
    if (GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(window));
        native && (gdk_window_get_state(native) & (GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN)))
        return;
    int width = 0;
    int height = 0;
    gtk_window_get_size(window, &width, &height);
    shell::WindowGeometry geometry{std::nullopt, double(width), double(height)};
    if (m_memory.places_windows) {
        int x = 0;
        int y = 0;
        gtk_window_get_position(window, &x, &y);
        geometry.origin = Point{double(x), double(y)};
    }
    if (geometry == m_geometry)
        return;
    m_geometry = geometry;
    if (m_memory.file)
        m_memory.file->keep(geometry);
}

void MainWindow::restore_geometry(bool first_time) {
    if (!m_geometry)
        return;
    std::vector<Rect> frames;
    if (m_memory.displays) {
        if (auto displays = m_memory.displays->displays())
            for (const auto& display : *displays)
                frames.push_back(display.frame);
    }
    const auto fitted = shell::fitted_window_geometry(*m_geometry, frames, kMainWidth, kMainHeight);
    GtkWindow* window = m_window.window();
    const int width = static_cast<int>(std::lround(fitted.width));
    const int height = static_cast<int>(std::lround(fitted.height));
    if (first_time)
        gtk_window_set_default_size(window, width, height);
    else
        gtk_window_resize(window, width, height);
    if (fitted.origin && m_memory.places_windows) {
        gtk_window_set_position(window, GTK_WIN_POS_NONE);
        gtk_window_move(window, static_cast<int>(std::lround(fitted.origin->x)),
                        static_cast<int>(std::lround(fitted.origin->y)));
    }
}

void MainWindow::on_state_changed(GtkWidget*, gpointer data) {
    auto* self = static_cast<MainWindow*>(data);
    GtkWindow* window = self->m_window.window();
    const bool mapped = gtk_widget_get_mapped(GTK_WIDGET(window));
    self->m_visible_and_active = mapped && gtk_window_is_active(window);
    if (mapped) {
        self->m_release_timer.reset();
    } else if (!self->m_release_timer.active()) {
        self->schedule_release();
    }
}

void MainWindow::load_page() {
    if (m_window.view())
        return;
    m_page_loaded = false;
    m_window.load_page();
    m_load_changed = linux_backend::SignalConnection(m_window.view(), "load-changed",
                                                     G_CALLBACK(&MainWindow::on_load_changed), this);
}

void MainWindow::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    auto* self = static_cast<MainWindow*>(data);
    if (event != WEBKIT_LOAD_FINISHED)
        return;
    self->m_page_loaded = true;
    if (self->m_reveal_waiting)
        self->present();
}

void MainWindow::reveal() {
    const bool had_page = m_window.view() != nullptr;
    load_page();
    if (had_page || m_page_loaded) {
        present();
        return;
    }
    // A page that cannot load (its web process failed, say) must not keep the window from showing for ever.
    constexpr guint kRevealLimitMs = 1500;
    m_reveal_waiting = true;
    if (!m_reveal_timer.active())
        m_reveal_timer = linux_backend::SourceId(g_timeout_add(
            kRevealLimitMs,
            +[](gpointer data) -> gboolean {
                auto* self = static_cast<MainWindow*>(data);
                self->m_reveal_timer.finished();
                if (self->m_reveal_waiting)
                    self->present();
                return G_SOURCE_REMOVE;
            },
            this));
}

void MainWindow::present() {
    m_reveal_waiting = false;
    m_reveal_timer.reset();
    GtkWindow* window = m_window.window();
    if (!m_window.is_visible())
        restore_geometry(false);
    gtk_window_deiconify(window);
    gtk_widget_show(GTK_WIDGET(window));
    // No input event of ours caused the reveal (a tray item, a second launch, the page's reveal request).
    m_windows.present_with_focus(window);
}

void MainWindow::schedule_release() {
    // Long enough that closing and soon reopening the window finds the page as it was.
    constexpr guint kReleaseAfterSeconds = 30;
    m_release_timer = linux_backend::SourceId(g_timeout_add_seconds(
        kReleaseAfterSeconds,
        +[](gpointer data) -> gboolean {
            auto* self = static_cast<MainWindow*>(data);
            self->m_release_timer.finished();
            if (!self->m_reveal_waiting && !gtk_widget_get_visible(GTK_WIDGET(self->m_window.window()))) {
                self->m_page_loaded = false;
                self->m_load_changed.disconnect();
                self->m_window.release_page();
                // What the page's commands and events left in the heap goes back to the system too.
                malloc_trim(0);
            }
            return G_SOURCE_REMOVE;
        },
        this));
}

Result<void> ToolbarWindow::show(const std::optional<Rect>& display) {
    // Before the window: Escape leaves drawing mode even when the toolbar cannot be shown.
    if (m_escape)
        m_escape->take(m_on_escape);
    if (!m_window) {
        m_window = std::make_unique<WebWindow>(
            m_host, WebWindowSpec{"screen-drawing-toolbar", "屏幕荧光笔", "window.__VORTIXA_DRAWING_TOOLBAR__ = true;",
                                  WindowStyle::Toolbar, static_cast<int>(overlay::kToolbarWidth),
                                  static_cast<int>(overlay::kToolbarHeight)});
        m_windows.prepare_window(m_window->window(), linux_backend::WindowRole::Toolbar);
        const auto origin = overlay::toolbar_origin(display);
        m_windows.place_window(m_window->window(),
                               Rect{origin.x, origin.y, overlay::kToolbarWidth, overlay::kToolbarHeight});
        apply_window_theme(m_window->window(), m_appearance());
        m_composited_changed =
            linux_backend::SignalConnection(gtk_widget_get_screen(GTK_WIDGET(m_window->window())), "composited-changed",
                                            G_CALLBACK(&ToolbarWindow::on_composited_changed), this);
        apply_shape();
    }
    gtk_widget_show(GTK_WIDGET(m_window->window()));
    raise_window(m_window->window());
    return {};
}

void ToolbarWindow::hide() {
    if (m_escape)
        m_escape->release();
    if (m_window)
        gtk_widget_hide(GTK_WIDGET(m_window->window()));
}

void ToolbarWindow::raise() {
    if (m_window && m_window->is_visible())
        raise_window(m_window->window());
}

void ToolbarWindow::on_composited_changed(GdkScreen*, gpointer data) {
    static_cast<ToolbarWindow*>(data)->apply_shape();
}

void ToolbarWindow::apply_shape() {
    GtkWidget* widget = GTK_WIDGET(m_window->window());
    if (is_composited(m_window->window())) {
        gtk_widget_shape_combine_region(widget, nullptr);
        return;
    }
    // Without a compositing manager the transparent corners would show black (or, before the window had an
    // alpha channel, white): the window takes the card's outline instead.
    const auto card = rounded_rectangle_region(static_cast<int>(overlay::kToolbarWidth),
                                               static_cast<int>(overlay::kToolbarHeight), kToolbarCornerRadius);
    gtk_widget_shape_combine_region(widget, card.get());
}

OverlayWindowGtk::OverlayWindowGtk(WebViewHost& host, linux_backend::WindowServices& windows, EventBus& events,
                                   const overlay::OverlayPlacement& placement, ToolbarWindow& toolbar)
    : m_host(host), m_windows(windows), m_events(events), m_toolbar(toolbar), m_placement(placement) {
    m_surfaces.push_back(make_surface(0, placement.area));
    GtkWidget* widget = GTK_WIDGET(window().window());
    m_composited = is_composited(window().window());
    m_composited_changed = linux_backend::SignalConnection(gtk_widget_get_screen(widget), "composited-changed",
                                                           G_CALLBACK(&OverlayWindowGtk::on_composited_changed), this);
    // Displays that come, go or move: "monitors-changed" for every change, the display's own signals as well where
    // a backend reports an output only through them.
    m_display_signals.emplace_back(
        gtk_widget_get_screen(widget), "monitors-changed",
        G_CALLBACK(+[](GdkScreen*, gpointer data) { static_cast<OverlayWindowGtk*>(data)->follow_displays(); }), this);
    if (GdkDisplay* display = gtk_widget_get_display(widget)) {
        for (const char* signal : {"monitor-added", "monitor-removed"})
            m_display_signals.emplace_back(display, signal, G_CALLBACK(+[](GdkDisplay*, GdkMonitor*, gpointer data) {
                                               static_cast<OverlayWindowGtk*>(data)->follow_displays();
                                           }),
                                           this);
    }
    cover(placement);
    // Mapped from the start, hidden (see apply_visibility) until something shows: the page runs and paints from
    // the start, so it is listening before the first progress event, and a window that is unmapped only once its
    // page has painted the clean frame (put_away_when_idle, where a mapped overlay would hold the pointer) never
    // shows a frame WebKit kept from before it was hidden.
    apply_visibility(m_surfaces.front());
    gtk_widget_show(widget);
}

OverlayWindowGtk::Surface OverlayWindowGtk::make_surface(std::size_t index, const Rect& frame) {
    std::string label = "gesture-overlay";
    std::string script = "window.__VORTIXA_OVERLAY__ = true;";
    if (index > 0) {
        label += "-" + std::to_string(index);
        script += " window.__VORTIXA_OVERLAY_SURFACE__ = " + std::to_string(index) + ";";
    }
    Surface surface;
    surface.window = std::make_unique<WebWindow>(
        m_host, WebWindowSpec{label, "Vortixa Gesture Overlay", script, WindowStyle::Overlay,
                              std::max(1, static_cast<int>(std::lround(frame.width))),
                              std::max(1, static_cast<int>(std::lround(frame.height)))});
    // A compositor closes a layer surface whose output goes, which gtk-layer-shell passes on as a close request:
    // the window stays (GTK would destroy it, and its web view with it) until the displays' change puts it on
    // another output or takes it away.
    g_signal_connect(surface.window->window(), "delete-event", G_CALLBACK(gtk_true), nullptr);
    m_windows.prepare_window(surface.window->window(), linux_backend::WindowRole::Overlay);
    return surface;
}

Rect OverlayWindowGtk::cover(const overlay::OverlayPlacement& placement) {
    m_placement = placement;
    // One window where one can span the displays; a layer surface belongs to one output, so one per output there.
    const auto frames = m_windows.overlay_surfaces(placement);
    const auto cover = overlay::overlay_cover(frames);
    // Surfaces whose display went; the first stays, as long as there is any display.
    while (m_surfaces.size() > std::max<std::size_t>(1, frames.size()))
        m_surfaces.pop_back();
    bool moved = false;
    for (std::size_t index = 0; index < frames.size(); ++index) {
        const bool made = index >= m_surfaces.size();
        if (made)
            m_surfaces.push_back(make_surface(index, frames[index]));
        Surface& surface = m_surfaces[index];
        GtkWindow* window = surface.window->window();
        m_windows.cover_with_overlay(window, frames[index]);
        surface.width = std::max(1, static_cast<int>(std::lround(frames[index].width)));
        surface.height = std::max(1, static_cast<int>(std::lround(frames[index].height)));
        gtk_window_resize(window, surface.width, surface.height);
        moved = moved || made || surface.origin != cover.origins[index];
        surface.origin = cover.origins[index];
        if (made) {
            // Mapped at once and hidden until its page has painted the clean frame, as the first surface.
            apply_visibility(surface);
            gtk_widget_show(GTK_WIDGET(window));
        }
    }
    // Before the progress events that follow: the pages place what they show by their origins.
    if (moved)
        emit_surface_state();
    return frames.empty() ? placement.home : cover.covered;
}

void OverlayWindowGtk::follow_displays() {
    // A surface for every display as soon as it comes, so that its page has loaded before the next stroke; the
    // next stroke or card places the overlay over the new desktop anyway.
    cover(m_placement);
    if (m_shown)
        show_front();
}

void OverlayWindowGtk::show_front() {
    for (auto& surface : m_surfaces) {
        gtk_widget_show(GTK_WIDGET(surface.window->window()));
        raise_window(surface.window->window());
    }
    m_toolbar.raise();
    if (!m_shown) {
        m_shown = true;
        for (auto& surface : m_surfaces)
            apply_visibility(surface);
    }
}

void OverlayWindowGtk::hide() {
    m_shown = false;
    ++m_serial;
    for (auto& surface : m_surfaces) {
        surface.clean = false;
        surface.latest = empty_region();
        surface.unpainted.clear();
        surface.visible = empty_region();
        apply_visibility(surface);
        start_fresh_frame(surface);
    }
    emit_surface_state();
}

void OverlayWindowGtk::start_fresh_frame(Surface& surface) {
    surface.fresh_margin = 1 - surface.fresh_margin;
    if (WebKitWebView* view = surface.window->view())
        gtk_widget_set_margin_bottom(GTK_WIDGET(view), surface.fresh_margin);
}

json::Json OverlayWindowGtk::surface_state() const {
    json::Json origins = json::Json::array();
    for (const auto& surface : m_surfaces)
        origins.push_back({{"x", surface.origin.x}, {"y", surface.origin.y}});
    return {{"serial", m_serial}, {"composited", m_composited}, {"erases", false}, {"origins", std::move(origins)}};
}

void OverlayWindowGtk::set_painted_shapes(std::size_t index, std::uint64_t serial, std::uint64_t sequence,
                                          const PaintedShapes& shapes) {
    if (index >= m_surfaces.size() || serial != m_serial || m_composited)
        return;
    Surface& surface = m_surfaces[index];
    surface.latest = rasterize(shapes, surface.width, surface.height);
    surface.unpainted.emplace_back(sequence, copy_region(surface.latest.get()));
    while (surface.unpainted.size() > kMaxUnpaintedFrames)
        surface.unpainted.pop_front();
    // What the page no longer paints leaves the screen now, before the page's next frame uncovers it.
    surface.visible = intersect_regions(surface.visible.get(), surface.latest.get());
    if (m_shown)
        apply_visibility(surface);
}

void OverlayWindowGtk::frame_painted(std::size_t index, std::uint64_t serial, std::uint64_t sequence, int width,
                                     int height, bool erased) {
    if (index >= m_surfaces.size())
        return;
    Surface& surface = m_surfaces[index];
    // A frame of another serial, or painted before the last fresh frame buffer, may still show what went away.
    if (serial != m_serial || width != surface.width || height != surface.height - surface.fresh_margin)
        return;
    if (m_composited) {
        if (erased && m_shown) {
            // The frame may still show what it took off: a fresh frame buffer comes, and a surface not yet shown
            // waits for that buffer's first frame.
            start_fresh_frame(surface);
            return;
        }
        if (!std::exchange(surface.clean, true) && m_shown)
            apply_visibility(surface);
        put_away_when_idle(surface);
        return;
    }
    surface.clean = true;
    put_away_when_idle(surface);
    CairoRegion painted;
    while (!surface.unpainted.empty() && surface.unpainted.front().first <= sequence) {
        if (surface.unpainted.front().first == sequence)
            painted = std::move(surface.unpainted.front().second);
        surface.unpainted.pop_front();
    }
    if (!painted)
        return;
    // Only what later reports still include: a part painted in this frame may be gone again since.
    const auto arriving = intersect_regions(painted.get(), surface.latest.get());
    surface.visible = unite_regions(surface.visible.get(), arriving.get());
    if (m_shown)
        apply_visibility(surface);
}

void OverlayWindowGtk::on_composited_changed(GdkScreen*, gpointer data) {
    auto* self = static_cast<OverlayWindowGtk*>(data);
    self->m_composited = is_composited(self->window().window());
    for (auto& surface : self->m_surfaces) {
        // The page paints differently for each way; until it reports again nothing of the shaped kind is known.
        surface.latest = empty_region();
        surface.unpainted.clear();
        surface.visible = empty_region();
        self->apply_visibility(surface);
        // A compositing manager that starts reads the shape the window has then, and may not follow later
        // changes (xcompmgr does not): mapping the window again shows it the shape and opacity it has now. One put
        // away shows them when it is next mapped.
        GtkWidget* widget = GTK_WIDGET(surface.window->window());
        if (gtk_widget_get_visible(widget)) {
            gtk_widget_hide(widget);
            gtk_widget_show(widget);
        }
        if (self->m_shown)
            raise_window(surface.window->window());
    }
    self->emit_surface_state();
}

void OverlayWindowGtk::put_away_when_idle(Surface& surface) {
    // Only once the page has painted the clean frame: that frame is what WebKit shows when the window is mapped
    // again, so nothing of the last stroke or card comes back with the next one.
    if (!m_shown && surface.clean && m_windows.overlay_holds_pointer_while_mapped())
        gtk_widget_hide(GTK_WIDGET(surface.window->window()));
}

void OverlayWindowGtk::emit_surface_state() { m_events.emit("overlay-surface", surface_state()); }

void OverlayWindowGtk::apply_visibility(Surface& surface) {
    GtkWindow* window = surface.window->window();
    GtkWidget* widget = GTK_WIDGET(window);
    if (m_composited) {
        // Compositing managers blend the whole window; hidden, it is fully transparent to them. The shape stays
        // whole, so GTK keeps drawing every pixel of it and no old picture waits outside the shape.
        gtk_widget_shape_combine_region(widget, nullptr);
        m_windows.show_painting(window, m_shown && surface.clean);
        return;
    }
    m_windows.show_painting(window, true);
    if (m_shown) {
        gtk_widget_shape_combine_region(widget, surface.visible.get());
        return;
    }
    const auto nothing = empty_region();
    gtk_widget_shape_combine_region(widget, nothing.get());
}

void DesktopWindowsGtk::apply_appearance(config::AppearancePreference appearance) {
    apply_window_theme(m_main.window(), appearance);
    if (m_overlay)
        apply_window_theme(m_overlay->window().window(), appearance);
    if (m_toolbar.window())
        apply_window_theme(m_toolbar.window()->window(), appearance);
}

void DesktopWindowsGtk::apply_scratchpad_title(config::AppLanguage language) {
    if (m_scratchpad)
        scratchpad_window::apply_localized_title(*m_scratchpad, language);
}

}  // namespace vortixa::linux_app
