#include "linux/portal_shortcuts/portal_shortcut_registrar.h"

#include "linux/gobject_ptr.h"
#include "linux/portal_shortcuts/portal_trigger.h"

#include <gio/gio.h>

#include <atomic>
#include <cstdio>
#include <optional>

namespace vortixa::portal_shortcuts {
namespace {

constexpr const char* kPortalName = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kInterface = "org.freedesktop.portal.GlobalShortcuts";
constexpr const char* kShortcutId = "tool-shortcut";
constexpr int kCallTimeoutMilliseconds = 5000;

std::atomic<unsigned> g_token_counter{0};

std::string next_token() { return "vortixa" + std::to_string(++g_token_counter); }

// The portal names its request and session objects after the caller's unique name, ':' dropped and '.' as '_'.
std::string sender_part(GDBusConnection* connection) {
    std::string name = g_dbus_connection_get_unique_name(connection);
    if (!name.empty() && name[0] == ':')
        name.erase(0, 1);
    for (auto& c : name)
        if (c == '.')
            c = '_';
    return name;
}

}  // namespace

struct PortalShortcutRegistrar::State {
    GDBusConnection* connection = nullptr;
    std::function<void()> on_press;
    std::function<void(std::string)> on_refused;
    guint activated = 0;
    guint pending_response = 0;
    std::string session;    // the portal session's object path; empty when none is open
    std::string canonical;  // the shortcut the open session binds, as the user wrote it
    std::string trigger;    // the same, as the portal names it

    /// A refusal that came after `register_shortcut` answered: the caller's to show, as a refused registration.
    void refused(const std::string& reason) {
        const std::string message = "Could not register shortcut " + canonical + ": " + reason;
        if (on_refused)
            on_refused(message);
        else
            std::fprintf(stderr, "Vortixa: %s\n", message.c_str());
    }

    void unsubscribe_response() {
        if (pending_response) {
            g_dbus_connection_signal_unsubscribe(connection, pending_response);
            pending_response = 0;
        }
    }

    void close_session() {
        unsubscribe_response();
        if (session.empty())
            return;
        g_dbus_connection_call(connection, kPortalName, session.c_str(), "org.freedesktop.portal.Session", "Close",
                               nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMilliseconds, nullptr, nullptr,
                               nullptr);
        session.clear();
    }

    /// Calls `method` with `arguments` (whose options carry `token` as handle_token), and `on_response` with the
    /// request's results when its Response signal comes (success only; a refusal is reported here).
    void request(const char* method, GVariant* arguments, const std::string& token, const char* what,
                 void (*on_response)(State&, GVariant* results)) {
        unsubscribe_response();
        const std::string path = std::string(kPortalPath) + "/request/" + sender_part(connection) + "/" + token;
        struct Caller {
            std::weak_ptr<State> state;
            const char* what;
        };
        struct Pending {
            std::weak_ptr<State>* state;
            void (*on_response)(State&, GVariant*);
            const char* what;
        };
        // Subscribed before the call, so a quick answer is not missed.
        pending_response = g_dbus_connection_signal_subscribe(
            connection, kPortalName, "org.freedesktop.portal.Request", "Response", path.c_str(), nullptr,
            G_DBUS_SIGNAL_FLAGS_NONE,
            +[](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
                gpointer data) {
                auto* pending = static_cast<Pending*>(data);
                auto state = pending->state->lock();
                if (!state)
                    return;
                guint32 response = 2;
                GVariant* results = nullptr;
                g_variant_get(parameters, "(u@a{sv})", &response, &results);
                const auto respond = pending->on_response;
                const char* purpose = pending->what;
                state->unsubscribe_response();  // frees `pending`
                if (response == 0)
                    respond(*state, results);
                else
                    state->refused(std::string("the desktop did not ") + purpose +
                                   (response == 1 ? " (it was declined)" : " (it could not)"));
                g_variant_unref(results);
            },
            new Pending{new std::weak_ptr<State>(self), on_response, what},
            +[](gpointer data) {
                auto* pending = static_cast<Pending*>(data);
                delete pending->state;
                delete pending;
            });
        g_dbus_connection_call(
            connection, kPortalName, kPortalPath, kInterface, method, arguments, G_VARIANT_TYPE("(o)"),
            G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMilliseconds, nullptr,
            +[](GObject* source, GAsyncResult* result, gpointer data) {
                std::unique_ptr<Caller> caller(static_cast<Caller*>(data));
                linux_backend::GErrorSlot error;
                GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, error.out());
                if (reply) {
                    g_variant_unref(reply);
                    return;
                }
                if (auto state = caller->state.lock())
                    state->refused(std::string("the desktop portal refused to ") + caller->what + ": " +
                                   error.message());
            },
            new Caller{self, what});
    }

    std::weak_ptr<State> self;
};

namespace {

using State = PortalShortcutRegistrar::State;

// The one shortcut, with its preferred trigger, as the portal takes a list of them.
GVariant* shortcut_list(const std::string& trigger) {
    GVariantBuilder shortcut_options;
    g_variant_builder_init(&shortcut_options, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&shortcut_options, "{sv}", "description", g_variant_new_string("Open the scratchpad"));
    g_variant_builder_add(&shortcut_options, "{sv}", "preferred_trigger", g_variant_new_string(trigger.c_str()));
    GVariantBuilder shortcuts;
    g_variant_builder_init(&shortcuts, G_VARIANT_TYPE("a(sa{sv})"));
    g_variant_builder_add(&shortcuts, "(sa{sv})", kShortcutId, &shortcut_options);
    return g_variant_builder_end(&shortcuts);
}

// KDE keeps a session's shortcuts under a name made from its token and lets the user change their keys there, so
// the token names the trigger: the same shortcut finds the user's keys again after a restart, another one starts
// afresh from its own preferred trigger. A token takes letters, digits and underscores.
std::string session_token(const std::string& trigger) {
    std::string token = "vortixa_";
    for (const char c : trigger)
        token += g_ascii_isalnum(c) ? c : '_';
    return token;
}

bool lists_our_shortcut(GVariant* results) {
    GVariant* shortcuts = g_variant_lookup_value(results, "shortcuts", G_VARIANT_TYPE("a(sa{sv})"));
    if (!shortcuts)
        return false;
    bool found = false;
    for (gsize i = 0; !found && i < g_variant_n_children(shortcuts); ++i) {
        const gchar* id = nullptr;
        g_variant_get_child(shortcuts, i, "(&s@a{sv})", &id, nullptr);
        found = g_strcmp0(id, kShortcutId) == 0;
    }
    g_variant_unref(shortcuts);
    return found;
}

void bind(State& state, GVariant* results) {
    const gchar* session = nullptr;
    if (!g_variant_lookup(results, "session_handle", "&s", &session) || !session) {
        state.refused("the desktop portal opened no shortcut session");
        return;
    }
    state.session = session;
    // A desktop that binds the shortcuts given with the session (KDE 5.27, whose portal is of the interface's
    // first version) lists them in its answer; asking it to bind them again would only open its settings.
    if (lists_our_shortcut(results))
        return;
    const std::string token = next_token();
    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
    state.request("BindShortcuts",
                  g_variant_new("(o@a(sa{sv})sa{sv})", session, shortcut_list(state.trigger), "", &options), token,
                  "bind it", [](State&, GVariant*) {});
}

}  // namespace

bool portal_offers_global_shortcuts(GDBusConnection* connection, std::chrono::milliseconds limit) {
    linux_backend::GErrorSlot error;
    linux_backend::GObjectPtr<GDBusConnection> session;
    if (!connection) {
        auto* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, error.out());
        if (!bus)
            return false;
        session = linux_backend::GObjectPtr<GDBusConnection>::adopt(bus);
        connection = session.get();
    }
    GVariant* reply =
        g_dbus_connection_call_sync(connection, kPortalName, kPortalPath, "org.freedesktop.DBus.Properties", "Get",
                                    g_variant_new("(ss)", kInterface, "version"), G_VARIANT_TYPE("(v)"),
                                    G_DBUS_CALL_FLAGS_NONE, static_cast<int>(limit.count()), nullptr, error.out());
    if (!reply)
        return false;
    g_variant_unref(reply);
    return true;
}

PortalShortcutRegistrar::PortalShortcutRegistrar(std::function<void()> on_press,
                                                 std::function<void(std::string)> on_refused,
                                                 GDBusConnection* connection)
    : m_state(std::make_shared<State>()) {
    m_state->self = m_state;
    m_state->on_press = std::move(on_press);
    m_state->on_refused = std::move(on_refused);
    if (connection) {
        m_state->connection = G_DBUS_CONNECTION(g_object_ref(connection));
    } else {
        m_state->connection = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    }
    if (!m_state->connection)
        return;
    m_state->activated = g_dbus_connection_signal_subscribe(
        m_state->connection, kPortalName, kInterface, "Activated", kPortalPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
        +[](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
            gpointer data) {
            auto* state = static_cast<State*>(data);
            const gchar* session = nullptr;
            const gchar* id = nullptr;
            g_variant_get(parameters, "(&o&st@a{sv})", &session, &id, nullptr, nullptr);
            if (session && id && state->session == session && g_strcmp0(id, kShortcutId) == 0 && state->on_press)
                state->on_press();
        },
        m_state.get(), nullptr);
}

PortalShortcutRegistrar::~PortalShortcutRegistrar() {
    if (!m_state->connection)
        return;
    m_state->close_session();
    if (m_state->activated)
        g_dbus_connection_signal_unsubscribe(m_state->connection, m_state->activated);
    g_object_unref(m_state->connection);
}

Result<void> PortalShortcutRegistrar::register_shortcut(const std::string& canonical) {
    auto trigger = portal_trigger(canonical);
    if (!trigger)
        return make_error(ErrorCode::InvalidArgument,
                          "Could not register shortcut " + canonical + ": the desktop portal cannot name it");
    if (!m_state->connection)
        return make_error(ErrorCode::Unavailable,
                          "Could not register shortcut " + canonical + ": the session bus cannot be reached");
    m_state->close_session();
    m_state->canonical = canonical;
    m_state->trigger = *trigger;
    const std::string token = next_token();
    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
    g_variant_builder_add(&options, "{sv}", "session_handle_token",
                          g_variant_new_string(session_token(*trigger).c_str()));
    // The interface's first version, which KDE 5.27 offers, takes the shortcuts with the session; later ones leave
    // the option alone and bind them when asked.
    g_variant_builder_add(&options, "{sv}", "shortcuts", shortcut_list(*trigger));
    m_state->request("CreateSession", g_variant_new("(a{sv})", &options), token, "open a shortcut session", bind);
    return {};
}

Result<void> PortalShortcutRegistrar::unregister_shortcut(const std::string&) {
    m_state->close_session();
    return {};
}

}  // namespace vortixa::portal_shortcuts
