// The floor under the desktop figures of scripts/measure-desktop.sh: what GTK alone, and GTK with one WebKitGTK
// web view set up as Vortixa sets up its own (hardware acceleration never, the document-viewer cache model), cost
// in start-up time and memory before any of Vortixa's code runs. The script measures it the way it measures
// Vortixa: from exec until the window is mapped, and the memory of the process and its WebKit processes once idle.
//
//   vortixa_webview_floor grab      GTK initialised, then the middle button with Shift+Control grabbed on the root
//                                   window (what the script watches for in Vortixa), nothing else
//   vortixa_webview_floor gtk       a GTK window, nothing else
//   vortixa_webview_floor webview   a GTK window showing a small page in a web view; mapped once the page has loaded
//
// The window's title is "Vortixa floor". It runs until it is terminated.
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <X11/Xlib.h>

#include <cstdio>
#include <string_view>

namespace {

constexpr const char* kPage = "<!doctype html><html><body style='font-family:sans-serif'><p>floor</p></body></html>";

void show_when_loaded(WebKitWebView* view, WebKitLoadEvent event, gpointer window) {
    if (event == WEBKIT_LOAD_FINISHED)
        gtk_widget_show_all(GTK_WIDGET(window));
    (void)view;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string_view mode = argc == 2 ? argv[1] : "";
    if (mode != "grab" && mode != "gtk" && mode != "webview") {
        std::fprintf(stderr, "usage: vortixa_webview_floor grab|gtk|webview\n");
        return 2;
    }
    gtk_init(nullptr, nullptr);
    if (mode == "grab") {
        Display* display = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
        XGrabButton(display, Button2, ShiftMask | ControlMask, DefaultRootWindow(display), False, ButtonPressMask,
                    GrabModeSync, GrabModeAsync, None, None);
        XFlush(display);
        gtk_main();
        return 0;
    }
    const bool with_web_view = mode == "webview";
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "Vortixa floor");
    gtk_window_set_default_size(GTK_WINDOW(window), 640, 480);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    if (with_web_view) {
        WebKitWebContext* context = webkit_web_context_new();
        webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
        GtkWidget* view = webkit_web_view_new_with_context(context);
        g_object_unref(context);
        webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view)),
                                                         WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
        gtk_container_add(GTK_CONTAINER(window), view);
        g_signal_connect(view, "load-changed", G_CALLBACK(show_when_loaded), window);
        webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), kPage, nullptr);
    } else {
        gtk_widget_show_all(window);
    }
    gtk_main();
    return 0;
}
