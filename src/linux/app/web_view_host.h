#pragma once

#include "commands/page_call.h"
#include "common/event_bus.h"
#include "common/main_thread.h"
#include "linux/gobject_ptr.h"

#include <webkit2/webkit2.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vortixa::linux_app {

/// A page's call of a native command, as the bridge received it.
struct CommandRequest {
    std::string window_label;  ///< label of the window whose page called
    std::string command;
    json::Json args;  ///< always an object
};

/// Which web process a view's page runs in.
enum class WebProcess {
    Shared,  ///< the one web process of the shared context, which every page of the whole run shares
    Own,     ///< a web process of its own (its own context), which ends with the view
};

/// Hands the command of a page to the command layer. `answer` may be called from any thread, exactly once.
using CommandSink = std::function<void(CommandRequest request, std::function<void(commands::CommandAnswer)> answer)>;

/// Owns the WebKitWebContext that the windows share, creates the web views with the page bridge, and sends
/// native events to all of them. A view may instead get a context of its own, and with it a web process that ends
/// with the view: for a page that comes and goes, whose heap would otherwise stay behind in the shared process.
/// Main thread only, except where noted.
///
/// The bridge: a user script injected at document start into pages of the application's scheme defines
/// `window.__VORTIXA_IPC__` (invoke, listen, label). `invoke` posts {command, args} to the script-message
/// handler "vortixa" and awaits its reply; the reply is a JSON envelope {ok, value | error}. Messages from a page
/// that is not of the application's scheme are refused. A page's first `listen` of an event name tells the host
/// (handler "vortixaListen") that the page takes events of that name; until then they wait for it. Events are
/// delivered with webkit_web_view_evaluate_javascript, one batch per page at a time (commands::PageEventQueue). A web
/// view never navigates away from the application's origin and opens no windows; a link to an http(s) or mailto address
/// opens with the default handler instead.
class WebViewHost {
public:
    WebViewHost(MainThread& main_thread, CommandSink sink);
    ~WebViewHost();
    WebViewHost(const WebViewHost&) = delete;
    WebViewHost& operator=(const WebViewHost&) = delete;

    /// Creates a web view for the window `label`, with `init_script` run before the page's own scripts, loading
    /// `url` (normally page_url("index.html")). A transparent view paints nothing where the page paints nothing.
    /// The returned widget is floating: packing it into a window hands it over. Once the view is finalized it
    /// receives no more events and its page's commands are no longer answered.
    WebKitWebView* create_view(const std::string& label, const std::string& init_script, bool transparent,
                               const std::string& url, WebProcess process = WebProcess::Shared);

    /// Delivers `event` with `payload` to the pages of every web view once they listen to it, coalescing while a
    /// page is busy; failures are ignored.
    void emit(const std::string& event, const json::Json& payload);

    /// The shared context, made with the first view that needs it.
    WebKitWebContext* context();

    /// Number of commands refused because their page was not of the application's scheme.
    std::uint64_t refused_count() const { return m_refused; }

private:
    struct View;
    static void on_script_message(WebKitUserContentManager* manager, JSCValue* value, WebKitScriptMessageReply* reply,
                                  gpointer data);
    static gboolean on_decide_policy(WebKitWebView* web_view, WebKitPolicyDecision* decision,
                                     WebKitPolicyDecisionType type, gpointer data);
    static void on_view_destroyed(gpointer data, GObject* where_the_object_was);
    struct Delivery;
    static void on_listen_message(WebKitUserContentManager* manager, WebKitJavascriptResult* message, gpointer data);
    static void on_load_changed(WebKitWebView* web_view, WebKitLoadEvent event, gpointer data);
    static void on_web_process_terminated(WebKitWebView* web_view, WebKitWebProcessTerminationReason reason,
                                          gpointer data);
    static void on_batch_run(GObject* source, GAsyncResult* result, gpointer data);
    static void restart_events(View& view);
    void send_waiting(View& view);
    void handle_message(View& view, JSCValue* value, WebKitScriptMessageReply* reply);

    MainThread& m_main_thread;
    CommandSink m_sink;
    linux_backend::GObjectPtr<WebKitWebContext> m_context;
    std::vector<std::unique_ptr<View>> m_views;
    std::shared_ptr<bool> m_alive;
    std::uint64_t m_refused = 0;
};

/// The event bus over a WebViewHost: any thread may emit; delivery is posted to the main thread, in call order.
/// With `print_events`, each event is also written to standard output as one line "event {name} {compact JSON}"
/// as it is delivered (a diagnostic trace of what the pages were told).
class WebViewEventBus final : public EventBus {
public:
    WebViewEventBus(MainThread& main_thread, WebViewHost& host, bool print_events)
        : m_main_thread(main_thread), m_host(host), m_print_events(print_events) {}
    void emit(const std::string& event, const json::Json& payload) override;

private:
    MainThread& m_main_thread;
    WebViewHost& m_host;
    bool m_print_events;
};

}  // namespace vortixa::linux_app
