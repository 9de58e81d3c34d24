/*
 * Takes window and pointer reports from one compositor component over D-Bus, on a connection and
 * thread of its own. The constructor starts `run`, which connects, registers the report object,
 * claims the bus name and then loops; holding the name starts the watch on the peer, and the
 * peer's appearance attaches it. Each call is checked against the peer's unique name, then passed
 * on as a pointer position or resolved to an application and stored in the shared focus record.
 * The connection and its ids belong to that thread; callers reach it through two mutexes and
 * requests posted to its main context.
 */
#include "linux/compositor_focus/focus_report_service.h"

#include "common/thread_name.h"
#include "linux/gobject_ptr.h"

#include <gio/gio.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <filesystem>

namespace vortixa::compositor_focus {

// GLib callbacks get this object's address as their user data, so it has to stay in one place
// until the thread is joined.
struct FocusReportService::Context {
    Context(std::shared_ptr<CompositorApplicationFocus> focus_, AppIdResolver::EntrySource entries, ReportPeer peer_,
            std::string bus_address_)
        : focus(std::move(focus_)),
          resolver(std::move(entries)),
          peer(std::move(peer_)),
          bus_address(std::move(bus_address_)) {}

    std::shared_ptr<CompositorApplicationFocus> focus;
    AppIdResolver resolver;
    ReportPeer peer;
    std::string bus_address;

    GMainContext* main_context = nullptr;
    GMainLoop* loop = nullptr;
    GDBusConnection* connection = nullptr;
    // Zero means not registered, not owned or not watched, as GLib's ids are above zero; the
    // teardown in `run` relies on that to undo only what was set up.
    guint registration = 0;
    guint own_name = 0;
    guint watch_peer = 0;
    std::string peer_owner;  // the unique name that owns `peer.bus_name`; empty while none does

    // Guards `pointer_report`, which callers replace from their own threads while the service's
    // thread reads it.
    std::mutex pointer_mutex;
    std::function<void(Point, std::uint32_t)> pointer_report;  // set while Vortixa reads the pointer

    // Ready is not final: losing the name later turns it into Failed.
    enum class Readiness : std::uint8_t { Pending, Ready, Failed };
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    Readiness readiness = Readiness::Pending;

    // The value changes under the mutex that `wait_until_ready` tests it with, so a waiter cannot
    // miss a change between its test and its sleep.
    void set_readiness(Readiness value) {
        {
            std::lock_guard lock(mutex);
            readiness = value;
        }
        changed.notify_all();
    }
};

namespace {

using Context = FocusReportService::Context;

// GDBus checks a call's method name and argument types against this description before
// `on_method_call` runs, which is why the handler can unpack with fixed formats and treat
// `PointerWindow` as the remaining case.
constexpr const char* kIntrospection =
    "<node>"
    " <interface name='app.vortixa.Vortixa.WindowReports1'>"
    "  <method name='ActiveWindow'>"
    "   <arg type='s' name='desktop_entry' direction='in'/>"
    "   <arg type='s' name='app_id' direction='in'/>"
    "   <arg type='s' name='pid' direction='in'/>"
    "  </method>"
    "  <method name='PointerWindow'>"
    "   <arg type='s' name='desktop_entry' direction='in'/>"
    "   <arg type='s' name='app_id' direction='in'/>"
    "   <arg type='s' name='pid' direction='in'/>"
    "  </method>"
    "  <method name='PointerAt'>"
    "   <arg type='d' name='x' direction='in'/>"
    "   <arg type='d' name='y' direction='in'/>"
    "   <arg type='u' name='time' direction='in'/>"
    "  </method>"
    " </interface>"
    "</node>";

// Bounds how long a report can hold up the service's thread while the bus is asked for an owner.
constexpr int kOwnerQueryTimeoutMilliseconds = 500;

// Gives the unique name, such as `:1.42`, that owns `name` now; none on any error, which includes
// a name without an owner.
std::optional<std::string> name_owner(GDBusConnection* connection, const std::string& name) {
    linux_backend::GErrorSlot error;
    GVariant* reply =
        g_dbus_connection_call_sync(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                    "GetNameOwner", g_variant_new("(s)", name.c_str()), G_VARIANT_TYPE("(s)"),
                                    G_DBUS_CALL_FLAGS_NONE, kOwnerQueryTimeoutMilliseconds, nullptr, error.out());
    if (!reply)
        return std::nullopt;
    const gchar* owner = nullptr;
    // `&s` borrows the text from `reply`, so it has to be copied before the unref.
    g_variant_get(reply, "(&s)", &owner);
    std::string result = owner ? owner : "";
    g_variant_unref(reply);
    return result;
}

// The report comes from the compositor only: the current owner of its well-known name.
bool from_peer(Context& context, const gchar* sender) {
    if (!sender || context.peer.bus_name.empty())
        return false;
    // With `:1.42` cached, a call from `:1.42` passes at once and one from `:1.57` asks the bus.
    // If the bus now names `:1.57`, the cache is replaced and the call passes; if it still names
    // `:1.42`, the call is refused.
    if (!context.peer_owner.empty() && context.peer_owner == sender)
        return true;
    // The name watch may not have answered yet.
    auto owner = name_owner(context.connection, context.peer.bus_name);
    if (!owner)
        return false;
    context.peer_owner = *owner;
    return context.peer_owner == sender;
}

std::optional<std::string> program_of(pid_t pid) {
    if (pid <= 0)
        return std::nullopt;
    // With an error code, a process that has ended or whose link may not be read gives none
    // instead of an exception.
    std::error_code error;
    auto path = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", error);
    return error ? std::nullopt : std::optional<std::string>(path.string());
}

// `("", "", "0")` means no window and gives none; `("", "editor", "812")` gives an application
// resolved from the class, with the program of process 812 as a hint.
std::optional<platform::WindowApplication> reported_window(Context& context, GVariant* parameters) {
    const gchar* entry = nullptr;
    const gchar* app_id = nullptr;
    const gchar* pid_text = nullptr;
    g_variant_get(parameters, "(&s&s&s)", &entry, &app_id, &pid_text);
    const std::string entry_name = entry ? entry : "";
    const std::string window_class = app_id ? app_id : "";
    const std::string_view pid_view = pid_text ? pid_text : "";
    if (entry_name.empty() && window_class.empty() && (pid_view.empty() || pid_view == "0"))
        return std::nullopt;
    // Stays 0 when the text is no number or does not fit; the program is then unknown and
    // `own_window` false.
    pid_t pid = 0;
    std::from_chars(pid_view.data(), pid_view.data() + pid_view.size(), pid);
    const auto program = program_of(pid);
    platform::WindowApplication application;
    application.own_window = pid > 0 && pid == ::getpid();
    if (!entry_name.empty())
        application.desktop_entry = context.resolver.resolve(entry_name, program);
    // The class is tried when the entry name was empty or did not resolve. If neither resolves,
    // the window is still returned without an entry, which is not the same as no window.
    if (!application.desktop_entry)
        application.desktop_entry = context.resolver.resolve(window_class, program);
    return application;
}

// Runs on the service's thread. Each path answers the invocation exactly once, as GDBus requires
// of a method handler.
void on_method_call(GDBusConnection*, const gchar* sender, const gchar*, const gchar*, const gchar* method,
                    GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
    auto& context = *static_cast<Context*>(data);
    if (!from_peer(context, sender)) {
        g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.AccessDenied",
                                                   ("Only " + context.peer.bus_name + " may report windows").c_str());
        return;
    }
    if (g_strcmp0(method, "PointerAt") == 0) {
        double x = 0;
        double y = 0;
        guint32 time = 0;
        g_variant_get(parameters, "(ddu)", &x, &y, &time);
        std::function<void(Point, std::uint32_t)> report;
        {
            // The callback is copied under the lock and called outside it, so it may itself call
            // `read_pointer` or `stop_reading_pointer` without locking the mutex twice.
            std::lock_guard lock(context.pointer_mutex);
            report = context.pointer_report;
        }
        if (report)
            report(Point{x, y}, time);
        g_dbus_method_invocation_return_value(invocation, nullptr);
        return;
    }
    const auto source = context.peer.source;
    // The first report, and the first after a stop, switches the source on. This has to precede
    // the store, because `store_focused` ignores a source that is not reporting.
    if (context.focus->source() != source)
        context.focus->start(source);
    auto window = reported_window(context, parameters);
    if (g_strcmp0(method, "ActiveWindow") == 0)
        context.focus->store_focused(source, window ? window->desktop_entry : std::nullopt);
    else
        context.focus->store_pointer(source, std::move(window));
    g_dbus_method_invocation_return_value(invocation, nullptr);
}

const GDBusInterfaceVTable kVTable{on_method_call, nullptr, nullptr, {}};

// Called for an owner that exists when the watch begins and for each later one, so a restarted
// compositor is attached again.
void on_peer_appeared(GDBusConnection* connection, const gchar*, const gchar* owner, gpointer data) {
    auto& context = *static_cast<Context*>(data);
    context.peer_owner = owner ? owner : "";
    if (context.peer.attach)
        context.peer.attach(connection);
}

// Also called when the watch begins and nobody owns the name. A later report from a new owner
// starts the source again.
void on_peer_vanished(GDBusConnection*, const gchar*, gpointer data) {
    auto& context = *static_cast<Context*>(data);
    context.peer_owner.clear();
    context.focus->stop(context.peer.source);
}

// The peer is watched, and so attached, only once our name is held, because its reports are
// addressed to that name. The zero test keeps a repeated acquisition from adding a second watch.
void on_name_acquired(GDBusConnection* connection, const gchar*, gpointer data) {
    auto& context = *static_cast<Context*>(data);
    context.set_readiness(Context::Readiness::Ready);
    if (context.watch_peer == 0 && !context.peer.bus_name.empty())
        context.watch_peer =
            g_bus_watch_name_on_connection(connection, context.peer.bus_name.c_str(), G_BUS_NAME_WATCHER_FLAGS_NONE,
                                           on_peer_appeared, on_peer_vanished, &context, nullptr);
}

// GLib calls this for a name refused at the start as well as for one lost later. The loop keeps
// running until the destructor quits it.
void on_name_lost(GDBusConnection*, const gchar* name, gpointer data) {
    auto& context = *static_cast<Context*>(data);
    std::fprintf(stderr, "Vortixa: the bus name %s is held by another program; window reports are off\n", name);
    context.focus->stop(context.peer.source);
    context.set_readiness(Context::Readiness::Failed);
}

// On the service's thread; a peer without the pointer object answers with an error, which changes nothing.
template <bool kStart>
gboolean ask_for_pointer(gpointer data) {
    auto& context = *static_cast<Context*>(data);
    // `run` clears the connection before its last pass over the context, so a request still queued
    // then does nothing.
    if (context.connection && !context.peer.bus_name.empty())
        g_dbus_connection_call(context.connection, context.peer.bus_name.c_str(), kPointerObjectPath, kPointerInterface,
                               kStart ? "Start" : "Stop", nullptr, nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, -1,
                               nullptr, nullptr, nullptr);
    return G_SOURCE_REMOVE;
}

// Opens a private connection, not GLib's shared session-bus one, so that `run` can close it. The
// message-bus flag makes GLib register with the bus and get a unique name, which owning a name
// requires.
GDBusConnection* connect(const std::string& address) {
    linux_backend::GErrorSlot error;
    std::string bus = address;
    if (bus.empty()) {
        std::unique_ptr<gchar, linux_backend::GFreeDeleter> session(
            g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, error.out()));
        if (!session) {
            std::fprintf(stderr, "Vortixa: window reports are off: %s\n", error.message());
            return nullptr;
        }
        bus = session.get();
    }
    GDBusConnection* connection = g_dbus_connection_new_for_address_sync(
        bus.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, error.out());
    if (!connection)
        std::fprintf(stderr, "Vortixa: window reports are off: %s\n", error.message());
    return connection;
}

}  // namespace

// The thread starts last because `run` uses the main context and the loop.
FocusReportService::FocusReportService(std::shared_ptr<CompositorApplicationFocus> focus,
                                       AppIdResolver::EntrySource entries, ReportPeer peer, std::string bus_address)
    : m_context(
          std::make_unique<Context>(std::move(focus), std::move(entries), std::move(peer), std::move(bus_address))) {
    m_context->main_context = g_main_context_new();
    m_context->loop = g_main_loop_new(m_context->main_context, FALSE);
    m_thread = std::thread([this] { run(); });
}

FocusReportService::~FocusReportService() {
    // Quitting is posted, not called directly: a quit that came before `g_main_loop_run` would
    // have no effect and the join would never return, whereas a posted one waits for the loop to
    // run it.
    g_main_context_invoke(
        m_context->main_context,
        +[](gpointer loop) -> gboolean {
            g_main_loop_quit(static_cast<GMainLoop*>(loop));
            return G_SOURCE_REMOVE;
        },
        m_context->loop);
    m_thread.join();
    g_main_loop_unref(m_context->loop);
    g_main_context_unref(m_context->main_context);
}

// False also covers a limit that runs out while the answer is still pending.
bool FocusReportService::wait_until_ready(std::chrono::milliseconds limit) const {
    std::unique_lock lock(m_context->mutex);
    m_context->changed.wait_for(lock, limit, [this] { return m_context->readiness != Context::Readiness::Pending; });
    return m_context->readiness == Context::Readiness::Ready;
}

// The callback is stored before the request is posted, so the first position already finds it.
void FocusReportService::read_pointer(std::function<void(Point, std::uint32_t)> report) {
    {
        std::lock_guard lock(m_context->pointer_mutex);
        m_context->pointer_report = std::move(report);
    }
    g_main_context_invoke(m_context->main_context, &ask_for_pointer<true>, m_context.get());
}

// The callback goes first: positions that arrive before the peer has handled `Stop` are answered
// but passed to nobody.
void FocusReportService::stop_reading_pointer() {
    {
        std::lock_guard lock(m_context->pointer_mutex);
        m_context->pointer_report = nullptr;
    }
    g_main_context_invoke(m_context->main_context, &ask_for_pointer<false>, m_context.get());
}

void FocusReportService::run() {
    set_current_thread_name("window-reports");
    Context& context = *m_context;
    // GDBus delivers calls and name events to the context that is the thread's default when they
    // are registered; without this push they would go to the global one.
    g_main_context_push_thread_default(context.main_context);
    context.connection = connect(context.bus_address);
    if (!context.connection) {
        context.set_readiness(Context::Readiness::Failed);
        g_main_context_pop_thread_default(context.main_context);
        return;
    }
    // The description is a constant of ours: it parses.
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
    linux_backend::GErrorSlot register_error;
    // Registered before the name is claimed, so a call sent as soon as the name appears finds the
    // object.
    context.registration = g_dbus_connection_register_object(context.connection, kReportObjectPath, node->interfaces[0],
                                                             &kVTable, &context, nullptr, register_error.out());
    g_dbus_node_info_unref(node);
    if (context.registration == 0) {
        std::fprintf(stderr, "Vortixa: window reports are off: %s\n", register_error.message());
        context.set_readiness(Context::Readiness::Failed);
    } else {
        context.own_name =
            g_bus_own_name_on_connection(context.connection, kReportBusName, G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE,
                                         on_name_acquired, on_name_lost, &context, nullptr);
        g_main_loop_run(context.loop);
        // Detaching needs the open connection and a peer to talk to, so it comes before the
        // teardown and is skipped when the peer has gone.
        if (context.peer.detach && !context.peer_owner.empty())
            context.peer.detach(context.connection);
    }
    if (context.watch_peer)
        g_bus_unwatch_name(context.watch_peer);
    if (context.own_name)
        g_bus_unown_name(context.own_name);
    if (context.registration)
        g_dbus_connection_unregister_object(context.connection, context.registration);
    // Calls sent without waiting for a reply may still be queued for writing; the flush sends them
    // before the close.
    g_dbus_connection_flush_sync(context.connection, nullptr, nullptr);
    g_dbus_connection_close_sync(context.connection, nullptr, nullptr);
    g_object_unref(context.connection);
    context.connection = nullptr;
    context.focus->stop(context.peer.source);
    // What the closing left queued (the watches' last callbacks) runs here, not on a later owner of the context.
    while (g_main_context_iteration(context.main_context, FALSE)) {
    }
    g_main_context_pop_thread_default(context.main_context);
}

}  // namespace vortixa::compositor_focus
