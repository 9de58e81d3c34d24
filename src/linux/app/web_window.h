#pragma once

#include "linux/app/owned_widget.h"
#include "linux/app/web_view_host.h"
#include "linux/gobject_ptr.h"

#include <gtk/gtk.h>

#include <string>
#include <vector>

namespace vortixa::linux_app {

/// How a web-view window is made.
enum class WindowStyle {
    Decorated,  ///< an ordinary top-level window managed by the window manager (settings, scratchpad)
    Overlay,    ///< override-redirect, RGBA, transparent, ignores all pointer input, never focused
    Toolbar,    ///< override-redirect, RGBA, transparent, takes clicks but never keyboard focus
};

struct WebWindowSpec {
    std::string label;
    std::string title;
    std::string init_script;  ///< run before the page's own scripts; may be empty
    WindowStyle style = WindowStyle::Decorated;
    int width = 0;
    int height = 0;
};

/// When a window's page is loaded.
enum class PageLoading {
    AtCreation,  ///< the web view is created and starts loading with the window; it stays in the shared web process
    /// Only `load_page` creates the web view, in a web process of its own: a page that comes and goes
    /// (`release_page`) gives back with its process what it held, where the shared process would keep its heap.
    OnDemand,
};

/// One window showing the page bundle in a web view. Created hidden; main thread only.
/// The window lives until this object is destroyed (windows are hidden, never destroyed, while the program runs);
/// its web view may come later and go earlier (`load_page`, `release_page`).
class WebWindow {
public:
    WebWindow(WebViewHost& host, const WebWindowSpec& spec, PageLoading loading = PageLoading::AtCreation);
    WebWindow(const WebWindow&) = delete;
    WebWindow& operator=(const WebWindow&) = delete;

    const std::string& label() const { return m_label; }
    GtkWindow* window() const { return GTK_WINDOW(m_window.get()); }
    /// The web view; null while the window has no page.
    WebKitWebView* view() const { return m_view; }
    bool is_visible() const { return gtk_widget_get_visible(m_window.get()); }

    /// Creates the web view and starts loading the page, unless the window has one already.
    void load_page();
    /// Destroys the web view, and with it what its page holds in the web process; `load_page` starts afresh.
    void release_page();

private:
    WebViewHost& m_host;
    std::string m_label;
    std::string m_init_script;
    bool m_popup;
    WebProcess m_process;
    // The window is ours for the whole run; the reference keeps it alive after GTK's own toplevel list lets go.
    OwnedWidget m_window;
    std::vector<linux_backend::SignalConnection> m_signals;  ///< on m_window, disconnected before it goes
    WebKitWebView* m_view = nullptr;                         // held by the window
};

}  // namespace vortixa::linux_app
