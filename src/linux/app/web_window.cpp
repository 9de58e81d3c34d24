#include "linux/app/web_window.h"

#include "linux/app/page_scheme.h"

#include <utility>

namespace vortixa::linux_app {
namespace {

// An empty input shape lets every pointer event fall through to the window below. It has to be set again
// whenever GDK recreates the native window, so it is applied on realize.
void make_click_through(GtkWidget* widget, gpointer) {
    cairo_region_t* empty = cairo_region_create();
    gtk_widget_input_shape_combine_region(widget, empty);
    cairo_region_destroy(empty);
}

// Whatever of the window the web view does not cover (see OverlayWindowGtk's fresh frames) is transparent: an
// app-paintable window paints nothing of its own there.
gboolean clear_before_drawing(GtkWidget*, cairo_t* cr, gpointer) {
    cairo_save(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(cr, 0, 0, 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
    return FALSE;
}

}  // namespace

WebWindow::WebWindow(WebViewHost& host, const WebWindowSpec& spec, PageLoading loading)
    : m_host(host),
      m_label(spec.label),
      m_init_script(spec.init_script),
      m_popup(spec.style != WindowStyle::Decorated),
      m_process(loading == PageLoading::OnDemand ? WebProcess::Own : WebProcess::Shared) {
    const bool popup = m_popup;
    m_window = OwnedWidget(gtk_window_new(popup ? GTK_WINDOW_POPUP : GTK_WINDOW_TOPLEVEL));
    GtkWindow* window = this->window();
    gtk_window_set_title(window, spec.title.c_str());
    if (spec.width > 0 && spec.height > 0)
        gtk_window_set_default_size(window, spec.width, spec.height);

    if (popup) {
        gtk_window_set_accept_focus(window, FALSE);
        gtk_window_set_focus_on_map(window, FALSE);
        gtk_window_set_skip_taskbar_hint(window, TRUE);
        gtk_window_set_skip_pager_hint(window, TRUE);
        gtk_window_set_keep_above(window, TRUE);
        gtk_window_set_type_hint(window, spec.style == WindowStyle::Overlay ? GDK_WINDOW_TYPE_HINT_NOTIFICATION
                                                                            : GDK_WINDOW_TYPE_HINT_UTILITY);
    }
    if (popup) {
        // Where no compositing manager blends it, an alpha channel shows as black: the owners of these windows
        // shape them to what their pages paint opaquely in that case.
        if (GdkVisual* rgba = gdk_screen_get_rgba_visual(gtk_widget_get_screen(m_window.get())))
            gtk_widget_set_visual(m_window.get(), rgba);
        gtk_widget_set_app_paintable(m_window.get(), TRUE);
        m_signals.emplace_back(window, "draw", G_CALLBACK(clear_before_drawing), nullptr);
    }
    if (spec.style == WindowStyle::Overlay)
        m_signals.emplace_back(window, "realize", G_CALLBACK(make_click_through), nullptr);

    if (loading == PageLoading::AtCreation)
        load_page();
}

void WebWindow::load_page() {
    if (m_view)
        return;
    m_view = m_host.create_view(m_label, m_init_script, m_popup, page_url("index.html"), m_process);
    if (m_popup) {
        // The page's own stylesheet gives the document an opaque background until its view clears it, and
        // WebKit keeps the pixels of an opaque frame wherever later frames are transparent: one frame painted in
        // between would leave the window an opaque sheet for the rest of the run. A user style sheet outranks
        // the page's rules from the first frame on.
        WebKitUserStyleSheet* transparent = webkit_user_style_sheet_new(
            "html, body { background: transparent !important; }", WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
            WEBKIT_USER_STYLE_LEVEL_USER, nullptr, nullptr);
        webkit_user_content_manager_add_style_sheet(webkit_web_view_get_user_content_manager(m_view), transparent);
        webkit_user_style_sheet_unref(transparent);
    }
    gtk_container_add(GTK_CONTAINER(m_window.get()), GTK_WIDGET(m_view));
    gtk_widget_show(GTK_WIDGET(m_view));
}

void WebWindow::release_page() {
    if (!m_view)
        return;
    gtk_widget_destroy(GTK_WIDGET(std::exchange(m_view, nullptr)));
}

}  // namespace vortixa::linux_app
