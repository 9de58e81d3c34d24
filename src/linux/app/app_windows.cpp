#include "linux/app/app_windows.h"

#include <gdk/gdkx.h>

#include <cmath>
#include <optional>

namespace vortixa::linux_app {
namespace {

constexpr int kMainWidth = 920;
constexpr int kMainHeight = 620;

void raise_window(GtkWindow* window) {
    if (GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(window)))
        gdk_window_raise(native);
}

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
    g_object_set(settings, "gtk-application-prefer-dark-theme", dark, nullptr);
}

MainWindow::MainWindow(WebViewHost& host)
    : m_window(host, WebWindowSpec{"main", "Vortixa", "", WindowStyle::Decorated, kMainWidth, kMainHeight}) {
    GdkGeometry hints{};
    hints.min_width = kMainWidth;
    hints.min_height = kMainHeight;
    gtk_window_set_geometry_hints(m_window.window(), nullptr, &hints, GDK_HINT_MIN_SIZE);
    gtk_window_set_position(m_window.window(), GTK_WIN_POS_CENTER);
    for (const char* signal : {"map", "unmap"})
        g_signal_connect(m_window.window(), signal, G_CALLBACK(&MainWindow::on_state_changed), this);
    g_signal_connect(m_window.window(), "notify::is-active",
                     G_CALLBACK(+[](GtkWidget* widget, GParamSpec*, gpointer data) { on_state_changed(widget, data); }),
                     this);
}

void MainWindow::on_state_changed(GtkWidget*, gpointer data) {
    auto* self = static_cast<MainWindow*>(data);
    GtkWindow* window = self->m_window.window();
    self->m_visible_and_active = gtk_widget_get_mapped(GTK_WIDGET(window)) && gtk_window_is_active(window);
}

void MainWindow::reveal() {
    GtkWindow* window = m_window.window();
    gtk_window_deiconify(window);
    gtk_widget_show(GTK_WIDGET(window));
    // A server timestamp asks the window manager to focus the window even though no input event of ours
    // caused the reveal (a tray item, a second launch, the page's reveal request).
    GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(window));
    const guint32 timestamp = native && GDK_IS_X11_WINDOW(native) ? gdk_x11_get_server_time(native) : GDK_CURRENT_TIME;
    gtk_window_present_with_time(window, timestamp);
}

Result<void> ToolbarWindow::show(const std::optional<overlay::OverlayRect>& display) {
    if (!m_window) {
        m_window = std::make_unique<WebWindow>(
            m_host, WebWindowSpec{"screen-drawing-toolbar", "屏幕荧光笔", "window.__VORTIXA_DRAWING_TOOLBAR__ = true;",
                                  WindowStyle::Toolbar, static_cast<int>(overlay::kToolbarWidth),
                                  static_cast<int>(overlay::kToolbarHeight)});
        const auto origin = overlay::toolbar_origin(display);
        gtk_window_move(m_window->window(), static_cast<int>(std::lround(origin.x)),
                        static_cast<int>(std::lround(origin.y)));
        apply_window_theme(m_window->window(), m_appearance());
    }
    gtk_widget_show(GTK_WIDGET(m_window->window()));
    raise_window(m_window->window());
    return {};
}

void ToolbarWindow::hide() {
    if (m_window)
        gtk_widget_hide(GTK_WIDGET(m_window->window()));
}

void ToolbarWindow::raise() {
    if (m_window && m_window->is_visible())
        raise_window(m_window->window());
}

OverlayWindowGtk::OverlayWindowGtk(WebViewHost& host, const overlay::OverlayRect& frame, ToolbarWindow& toolbar)
    : m_window(host,
               WebWindowSpec{"gesture-overlay", "Vortixa Gesture Overlay", "window.__VORTIXA_OVERLAY__ = true;",
                             WindowStyle::Overlay, static_cast<int>(frame.width), static_cast<int>(frame.height)}),
      m_toolbar(toolbar) {
    // The page's own stylesheet gives the document an opaque background until its overlay view clears it, and
    // WebKit keeps the pixels of an opaque frame wherever later frames are transparent: one frame painted in
    // between would leave the overlay an opaque sheet for the rest of the run. A user style sheet outranks the
    // page's rules from the first frame on.
    WebKitUserStyleSheet* transparent = webkit_user_style_sheet_new(
        "html, body { background: transparent !important; }", WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
        WEBKIT_USER_STYLE_LEVEL_USER, nullptr, nullptr);
    webkit_user_content_manager_add_style_sheet(webkit_web_view_get_user_content_manager(m_window.view()), transparent);
    webkit_user_style_sheet_unref(transparent);
    place(frame);
    // Realize now so that the first stroke only has to map the window, and the page is loaded and listening
    // before any progress event arrives.
    gtk_widget_realize(GTK_WIDGET(m_window.window()));
}

void OverlayWindowGtk::place(const overlay::OverlayRect& frame) {
    GtkWindow* window = m_window.window();
    gtk_window_move(window, static_cast<int>(std::lround(frame.x)), static_cast<int>(std::lround(frame.y)));
    gtk_window_resize(window, std::max(1, static_cast<int>(std::lround(frame.width))),
                      std::max(1, static_cast<int>(std::lround(frame.height))));
}

void OverlayWindowGtk::show_front() {
    gtk_widget_show(GTK_WIDGET(m_window.window()));
    raise_window(m_window.window());
    m_toolbar.raise();
}

void OverlayWindowGtk::hide() { gtk_widget_hide(GTK_WIDGET(m_window.window())); }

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
