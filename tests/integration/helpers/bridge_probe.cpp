// Shows the page bridge's origin check on a real WebViewHost, in a process of its own (GTK keeps its X connection
// for the life of the process, longer than a test's X server lives). Two views share the host: one loads the
// application's own page, the other a page of another origin (http://example.test/) that posts a command straight
// to the "vortixa" script-message handler. The navigation lock would never let such a page in, so it is lifted
// for that view alone: what remains to stop the command is the check this probe shows.
//   vortixa-bridge-probe   prints one line "probe-result {json}" and exits 0; exits 1 when GTK cannot start and 2
//                          when the pages did not answer in time
#include "linux/app/glib_main_thread.h"
#include "linux/app/page_scheme.h"
#include "linux/app/web_view_host.h"

#include <gtk/gtk.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <string>

namespace {

using namespace vortixa::linux_app;

// The foreign page reports, in its title, whether it found the bridge object and how its command was answered.
constexpr const char* kForeignPage = R"HTML(<!doctype html><title>loading</title><script>
const bridge = typeof window.__VORTIXA_IPC__;
const report = (text) => { document.title = text; };
try {
  window.webkit.messageHandlers.vortixa
    .postMessage(JSON.stringify({ command: 'save_language', args: { language: 'zh' } }))
    .then((answer) => report('answered bridge=' + bridge + ' ' + answer),
          (error) => report('refused bridge=' + bridge + ' ' + String(error && error.message ? error.message : error)));
} catch (error) {
  report('unreachable bridge=' + bridge + ' ' + String(error));
}
</script>)HTML";

/// Runs the default main context until `done` holds or `timeout` passes.
bool iterate_until(const std::function<bool()>& done, std::chrono::seconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // A heartbeat, so that the blocking iteration below wakes up to look at the clock.
    const guint heartbeat = g_timeout_add(
        50, +[](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
    while (!done() && std::chrono::steady_clock::now() < deadline)
        g_main_context_iteration(nullptr, TRUE);
    g_source_remove(heartbeat);
    return done();
}

GtkWidget* show_in_window(WebKitWebView* view) {
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 400, 300);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    gtk_widget_show_all(window);
    return window;
}

}  // namespace

int main() {
    if (!gtk_init_check(nullptr, nullptr)) {
        std::fprintf(stderr, "bridge probe: no X display\n");
        return 1;
    }
    int status = 0;
    {
        GlibMainThread main_thread;
        std::map<std::string, std::vector<std::string>> commands;  // by window label
        WebViewHost host(main_thread, [&commands](CommandRequest request,
                                                  std::function<void(vortixa::commands::CommandAnswer)> answer) {
            commands[request.window_label].push_back(request.command);
            answer(vortixa::make_error("the probe runs no commands"));
        });

        WebKitWebView* app = host.create_view("app", "", false, page_url("index.html"));
        GtkWidget* app_window = show_in_window(app);

        // A view that starts on nothing (the lock ignores about:blank), then loses its navigation lock.
        WebKitWebView* foreign = host.create_view("foreign", "", false, "about:blank");
        GtkWidget* foreign_window = show_in_window(foreign);
        const guint decide_policy = g_signal_lookup("decide-policy", WEBKIT_TYPE_WEB_VIEW);
        while (const gulong handler = g_signal_handler_find(
                   foreign, static_cast<GSignalMatchType>(G_SIGNAL_MATCH_ID | G_SIGNAL_MATCH_UNBLOCKED), decide_policy,
                   0, nullptr, nullptr, nullptr))
            g_signal_handler_block(foreign, handler);
        webkit_web_view_load_html(foreign, kForeignPage, "http://example.test/");

        auto foreign_title = [foreign] {
            const char* title = webkit_web_view_get_title(foreign);
            return std::string(title ? title : "");
        };
        const bool answered = iterate_until(
            [&] {
                const std::string title = foreign_title();
                return !commands["app"].empty() && !title.empty() && title != "loading";
            },
            std::chrono::seconds(90));

        nlohmann::json result = {
            {"appCommands", commands["app"]},
            {"foreignCommands", commands["foreign"]},
            {"refused", host.refused_count()},
            {"foreignUri", webkit_web_view_get_uri(foreign) ? webkit_web_view_get_uri(foreign) : ""},
            {"foreignTitle", foreign_title()},
        };
        std::printf("probe-result %s\n", result.dump().c_str());
        std::fflush(stdout);
        status = answered ? 0 : 2;
        gtk_widget_destroy(foreign_window);
        gtk_widget_destroy(app_window);
        main_thread.close();
    }
    return status;
}
