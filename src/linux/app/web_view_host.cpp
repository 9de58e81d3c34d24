#include "linux/app/web_view_host.h"

#include "commands/page_call.h"
#include "commands/page_event_queue.h"
#include "linux/app/page_scheme.h"
#include "linux/app/web_process_priority.h"

#include <unistd.h>

#include <cstdio>
#include <utility>

namespace vortixa::linux_app {
namespace {

constexpr const char* kMessageHandler = "vortixa";
constexpr const char* kListenHandler = "vortixaListen";

// Defines the page side of the bridge. The native side fills in the window label. Every answer comes back as a
// JSON text {ok, value} or {ok: false, error}, so the page sees exactly the command's value or its error text.
constexpr const char* kBridgeScript = R"JS((() => {
  "use strict";
  if (window.__VORTIXA_IPC__) return;
  const channel = window.webkit.messageHandlers.vortixa;
  const listeners = new Map();
  const invoke = (command, args) => {
    let message;
    try {
      message = JSON.stringify({ command: String(command), args: args === undefined || args === null ? {} : args });
    } catch (error) {
      return Promise.reject(String(error));
    }
    return channel.postMessage(message).then(
      (text) => {
        const answer = JSON.parse(text);
        if (answer.ok) return answer.value;
        throw answer.error;
      },
      (error) => { throw String(error && error.message ? error.message : error); });
  };
  const listening = window.webkit.messageHandlers.vortixaListen;
  const listen = (event, handler) => {
    const name = String(event);
    let handlers = listeners.get(name);
    if (!handlers) {
      listeners.set(name, (handlers = new Set()));
      // Events of this name waited on the native side until the page could take them.
      listening.postMessage(name);
    }
    const entry = (payload) => handler(payload);
    handlers.add(entry);
    return () => { handlers.delete(entry); };
  };
  const emit = (event, payload) => {
    const handlers = listeners.get(event);
    if (!handlers) return;
    for (const handler of [...handlers]) {
      try { handler(payload); } catch (error) { console.error(error); }
    }
  };
  const hidden = { value: undefined, writable: false, configurable: false, enumerable: false };
  Object.defineProperty(window, "__VORTIXA_IPC__", { ...hidden, value: Object.freeze({ invoke, listen, label: __LABEL__ }) });
  Object.defineProperty(window, "__VORTIXA_IPC_EMIT__", { ...hidden, value: emit });
})();
)JS";

std::string dump_json(const json::Json& value) {
    return value.dump(-1, ' ', false, json::Json::error_handler_t::replace);
}

std::string bridge_script(const std::string& label) {
    std::string script = kBridgeScript;
    const std::string placeholder = "__LABEL__";
    script.replace(script.find(placeholder), placeholder.size(), dump_json(json::Json(label)));
    return script;
}

void add_user_script(WebKitUserContentManager* manager, const std::string& source) {
    // Only pages of the application's scheme get the bridge; any other page would find no object to call.
    static const char* const kAllowList[] = {"vortixa://app/*", nullptr};
    WebKitUserScript* script = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kAllowList, nullptr);
    webkit_user_content_manager_add_script(manager, script);
    webkit_user_script_unref(script);
}

bool opens_in_default_handler(const char* uri) {
    const std::string_view text(uri ? uri : "");
    for (std::string_view scheme : {"http://", "https://", "mailto:"}) {
        if (text.size() > scheme.size() && g_ascii_strncasecmp(text.data(), scheme.data(), scheme.size()) == 0)
            return true;
    }
    return false;
}

void open_in_default_handler(const char* uri) {
    g_app_info_launch_default_for_uri_async(
        uri, nullptr, nullptr,
        [](GObject*, GAsyncResult* result, gpointer data) {
            std::unique_ptr<char, linux_backend::GFreeDeleter> address(static_cast<char*>(data));
            GError* raw_error = nullptr;
            if (!g_app_info_launch_default_for_uri_finish(result, &raw_error)) {
                std::unique_ptr<GError, linux_backend::GErrorDeleter> error(raw_error);
                std::fprintf(stderr, "Vortixa could not open %s: %s\n", address.get(), error->message);
            }
        },
        g_strdup(uri));
}

/// A context for the pages. They are a small local application: caches are kept at their smallest. A context of
/// its own shares the shared one's website data (its storage, its network process).
linux_backend::GObjectPtr<WebKitWebContext> make_context(WebKitWebContext* sharing_data_with) {
    auto context = linux_backend::GObjectPtr<WebKitWebContext>::adopt(
        sharing_data_with ? webkit_web_context_new_with_website_data_manager(
                                webkit_web_context_get_website_data_manager(sharing_data_with))
                          : webkit_web_context_new());
    webkit_web_context_set_cache_model(context.get(), WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    register_page_scheme(context.get());
    return context;
}

}  // namespace

struct WebViewHost::View {
    WebViewHost* host;
    std::string label;
    WebKitWebView* web_view;  // weak: the entry goes when the view is finalized
    /// A view with a web process of its own: its context, which goes (ending that process) with the entry.
    linux_backend::GObjectPtr<WebKitWebContext> own_context;
    linux_backend::GObjectPtr<WebKitUserContentManager> manager;
    /// On the manager and the view; declared after the manager, so they are disconnected before it goes.
    std::vector<linux_backend::SignalConnection> signals;
    commands::PageEventQueue events;
    /// Counts the page's loads, so that the answer to a batch sent to an earlier page is not taken for this one's.
    std::uint64_t page_load = 0;
};

/// What the answer of an event batch needs to find its view: the host may be gone by then.
struct WebViewHost::Delivery {
    std::shared_ptr<bool> alive;
    View* view;
    std::uint64_t page_load;
};

WebViewHost::WebViewHost(MainThread& main_thread, CommandSink sink)
    : m_main_thread(main_thread), m_sink(std::move(sink)), m_alive(std::make_shared<bool>(true)) {}

WebKitWebContext* WebViewHost::context() {
    // Made at the first view rather than with the host: creating it takes a large share of start-up, and the
    // pointer grab, which needs no page, does not wait for it.
    if (!m_context)
        m_context = make_context(nullptr);
    return m_context.get();
}

WebViewHost::~WebViewHost() {
    *m_alive = false;
    for (auto& view : m_views) {
        view->signals.clear();
        if (view->web_view)
            g_object_weak_unref(G_OBJECT(view->web_view), &WebViewHost::on_view_destroyed, view.get());
    }
}

WebKitWebView* WebViewHost::create_view(const std::string& label, const std::string& init_script, bool transparent,
                                        const std::string& url, WebProcess process) {
    auto view = std::make_unique<View>();
    view->host = this;
    view->label = label;
    view->manager = linux_backend::GObjectPtr<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
    add_user_script(view->manager.get(), bridge_script(label));
    if (!init_script.empty())
        add_user_script(view->manager.get(), init_script);
    view->signals.emplace_back(view->manager.get(), "script-message-with-reply-received::vortixa",
                               G_CALLBACK(&WebViewHost::on_script_message), view.get());
    webkit_user_content_manager_register_script_message_handler_with_reply(view->manager.get(), kMessageHandler,
                                                                           nullptr);
    view->signals.emplace_back(view->manager.get(), "script-message-received::vortixaListen",
                               G_CALLBACK(&WebViewHost::on_listen_message), view.get());
    webkit_user_content_manager_register_script_message_handler(view->manager.get(), kListenHandler);

    // Every shared view after the first is related to it, so those pages share one web process: they are one
    // small application of one origin, and each extra web process that lasts costs tens of megabytes. Related
    // views must share the settings object too: a shared web process ends when its pages' settings differ
    // (for example in the compositing policy).
    WebKitWebView* related = nullptr;
    if (process == WebProcess::Shared)
        for (const auto& existing : m_views)
            if (existing->web_view && !existing->own_context && !related)
                related = existing->web_view;
    if (process == WebProcess::Own)
        view->own_context = make_context(context());
    WebKitWebContext* view_context = process == WebProcess::Own ? view->own_context.get() : context();
    auto* web_view = WEBKIT_WEB_VIEW(related ? g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", related, "settings",
                                                            webkit_web_view_get_settings(related),
                                                            "user-content-manager", view->manager.get(), nullptr)
                                             : g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", view_context,
                                                            "user-content-manager", view->manager.get(), nullptr));
    WebKitSettings* settings = webkit_web_view_get_settings(web_view);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    webkit_settings_set_enable_write_console_messages_to_stdout(settings, TRUE);
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    if (transparent) {
        const GdkRGBA clear{0.0, 0.0, 0.0, 0.0};
        webkit_web_view_set_background_color(web_view, &clear);
    }
    view->signals.emplace_back(web_view, "decide-policy", G_CALLBACK(&WebViewHost::on_decide_policy), view.get());
    view->signals.emplace_back(web_view, "load-changed", G_CALLBACK(&WebViewHost::on_load_changed), view.get());
    view->signals.emplace_back(web_view, "web-process-terminated", G_CALLBACK(&WebViewHost::on_web_process_terminated),
                               view.get());
    g_object_weak_ref(G_OBJECT(web_view), &WebViewHost::on_view_destroyed, view.get());
    view->web_view = web_view;
    m_views.push_back(std::move(view));

    webkit_web_view_load_uri(web_view, url.c_str());
    return web_view;
}

void WebViewHost::on_view_destroyed(gpointer data, GObject*) {
    // A released page's view goes for good (a window that loads its page again gets a new one): forget it.
    auto* view = static_cast<View*>(data);
    WebViewHost* host = view->host;
    std::erase_if(host->m_views, [view](const std::unique_ptr<View>& entry) { return entry.get() == view; });
}

gboolean WebViewHost::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                       gpointer) {
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
        return FALSE;
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && is_application_page(uri)) {
        webkit_policy_decision_use(decision);
        return TRUE;
    }
    if (opens_in_default_handler(uri))
        open_in_default_handler(uri);
    webkit_policy_decision_ignore(decision);
    return TRUE;
}

void WebViewHost::on_script_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                    gpointer data) {
    auto* view = static_cast<View*>(data);
    view->host->handle_message(*view, value, reply);
}

void WebViewHost::handle_message(View& view, JSCValue* value, WebKitScriptMessageReply* reply) {
    const char* page = view.web_view ? webkit_web_view_get_uri(view.web_view) : nullptr;
    if (!is_application_page(page)) {
        ++m_refused;
        std::fprintf(stderr, "Vortixa refused a command from a page outside the application: %s\n",
                     page ? page : "(none)");
        webkit_script_message_reply_return_error_message(reply, "commands are accepted only from Vortixa pages");
        return;
    }

    auto context = linux_backend::GObjectPtr<JSCContext>::retain(jsc_value_get_context(value));
    webkit_script_message_reply_ref(reply);
    auto finish = [context, reply](const commands::CommandAnswer& answer) {
        const std::string reply_text = commands::encode_page_reply(answer);
        auto text = linux_backend::GObjectPtr<JSCValue>::adopt(jsc_value_new_string(context.get(), reply_text.c_str()));
        webkit_script_message_reply_return_value(reply, text.get());
        webkit_script_message_reply_unref(reply);
    };

    if (!jsc_value_is_string(value)) {
        finish(make_error(ErrorCode::InvalidArgument, "invalid command message"));
        return;
    }
    std::unique_ptr<char, linux_backend::GFreeDeleter> text(jsc_value_to_string(value));
    auto call = commands::decode_page_call(text.get());
    if (!call) {
        finish(call.error());
        return;
    }
    CommandRequest request{view.label, std::move(call->command), std::move(call->args)};

    // The answer may come from a worker thread; the reply is only ever touched on the main thread.
    auto answered = std::make_shared<decltype(finish)>(std::move(finish));
    MainThread& main_thread = m_main_thread;
    m_sink(std::move(request), [answered, &main_thread](commands::CommandAnswer answer) {
        main_thread.post([answered, answer = std::move(answer)] { (*answered)(answer); });
    });
}

void WebViewHost::emit(const std::string& event, const json::Json& payload) {
    for (const auto& view : m_views) {
        if (!view->web_view)
            continue;
        view->events.push({event, payload});
        send_waiting(*view);
    }
}

void WebViewHost::send_waiting(View& view) {
    if (!view.web_view)
        return;
    const auto batch = view.events.take_batch();
    if (batch.empty())
        return;
    std::string script = "if (window.__VORTIXA_IPC_EMIT__) {";
    for (const auto& event : batch)
        script +=
            "window.__VORTIXA_IPC_EMIT__(" + dump_json(json::Json(event.name)) + ", " + dump_json(event.payload) + ");";
    script += "}";
    // The answer says the page has run the batch; until then the next events wait and coalesce in the queue
    // instead of piling up in WebKit's channel to a busy or stopped web process.
    webkit_web_view_evaluate_javascript(view.web_view, script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                        nullptr, nullptr, &WebViewHost::on_batch_run,
                                        new Delivery{m_alive, &view, view.page_load});
}

void WebViewHost::on_batch_run(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Delivery> delivery(static_cast<Delivery*>(data));
    GError* raw_error = nullptr;
    auto value = linux_backend::GObjectPtr<JSCValue>::adopt(
        webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &raw_error));
    std::unique_ptr<GError, linux_backend::GErrorDeleter> error(raw_error);
    if (!*delivery->alive || delivery->view->page_load != delivery->page_load)
        return;
    delivery->view->events.delivered();
    delivery->view->host->send_waiting(*delivery->view);
}

void WebViewHost::restart_events(View& view) {
    ++view.page_load;
    view.events.restart();
}

void WebViewHost::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    if (event == WEBKIT_LOAD_STARTED)
        restart_events(*static_cast<View*>(data));
    // A committed load has a web process; a new one starts after a crash or when every page was released.
    if (event == WEBKIT_LOAD_COMMITTED)
        (void)lower_web_process_priority(getpid(), kWebProcessNiceness);
}

void WebViewHost::on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data) {
    restart_events(*static_cast<View*>(data));
}

void WebViewHost::on_listen_message(WebKitUserContentManager*, WebKitJavascriptResult* message, gpointer data) {
    auto& view = *static_cast<View*>(data);
    JSCValue* value = webkit_javascript_result_get_js_value(message);
    const char* page = view.web_view ? webkit_web_view_get_uri(view.web_view) : nullptr;
    if (!is_application_page(page) || !jsc_value_is_string(value))
        return;
    std::unique_ptr<char, linux_backend::GFreeDeleter> name(jsc_value_to_string(value));
    view.events.listening(name.get());
    view.host->send_waiting(view);
}

void WebViewEventBus::emit(const std::string& event, const json::Json& payload) {
    m_main_thread.post([this, event, payload] {
        if (m_print_events) {
            std::printf("event %s %s\n", event.c_str(), payload.dump().c_str());
            std::fflush(stdout);
        }
        m_host.emit(event, payload);
    });
}

}  // namespace vortixa::linux_app
