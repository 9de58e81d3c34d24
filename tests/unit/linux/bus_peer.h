#pragma once

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace vortixa::testing {

/// Waits for something another thread (or `pump`) does; false when it does not happen within `limit`. `pump`
/// runs between checks, for a test whose code under test answers on the test thread's main context.
inline bool eventually(const std::function<bool()>& happened, std::chrono::milliseconds limit = std::chrono::seconds(5),
                       const std::function<void()>& pump = {}) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!happened()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        if (pump)
            pump();
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

/// Runs what the default main context has ready, waiting a little for it.
inline void pump_default_context() {
    for (int i = 0; i < 10 && g_main_context_iteration(nullptr, FALSE); ++i) {
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

/// One connection to a private bus whose registered objects answer on a thread of its own, as another program on
/// the session bus would (KWin, GNOME Shell, the desktop portal, an intruder).
class BusPeer {
public:
    explicit BusPeer(const std::string& address) : m_context(g_main_context_new()) {
        m_loop = g_main_loop_new(m_context, FALSE);
        GError* error = nullptr;
        m_connection = g_dbus_connection_new_for_address_sync(
            address.c_str(),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &error);
        EXPECT_NE(m_connection, nullptr) << (error ? error->message : "");
        if (error)
            g_error_free(error);
        m_thread = std::thread([this] {
            g_main_context_push_thread_default(m_context);
            g_main_loop_run(m_loop);
            g_main_context_pop_thread_default(m_context);
        });
    }
    ~BusPeer() {
        close();
        g_main_context_invoke(
            m_context,
            +[](gpointer loop) -> gboolean {
                g_main_loop_quit(static_cast<GMainLoop*>(loop));
                return G_SOURCE_REMOVE;
            },
            m_loop);
        m_thread.join();
        g_main_loop_unref(m_loop);
        g_main_context_unref(m_context);
    }
    BusPeer(const BusPeer&) = delete;
    BusPeer& operator=(const BusPeer&) = delete;

    GDBusConnection* connection() const { return m_connection; }

    /// Takes `name` on the bus (answers once the bus has given it).
    void own(const char* name) {
        GVariant* reply = g_dbus_connection_call_sync(
            m_connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
            g_variant_new("(su)", name, 4u /* DO_NOT_QUEUE */), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 2000,
            nullptr, nullptr);
        ASSERT_NE(reply, nullptr);
        guint32 result = 0;
        g_variant_get(reply, "(u)", &result);
        g_variant_unref(reply);
        ASSERT_EQ(result, 1u) << "primary owner of " << name;
    }

    /// Answers every method of the interfaces in `xml` at `path` with `handler`'s reply (null: an empty one), and
    /// their properties with `property`'s value.
    using Handler =
        std::function<GVariant*(const std::string& sender, const std::string& method, GVariant* parameters)>;
    using Property = std::function<GVariant*(const std::string& name)>;
    void serve(const char* path, const char* xml, Handler handler, Property property = {}) {
        auto node = g_dbus_node_info_new_for_xml(xml, nullptr);
        ASSERT_NE(node, nullptr);
        m_services.push_back(std::make_unique<Service>(Service{std::move(handler), std::move(property)}));
        // Registered on the peer's own thread, whose main context then dispatches the calls.
        on_peer_thread([&] {
            for (int i = 0; node->interfaces[i]; ++i) {
                const guint id = g_dbus_connection_register_object(m_connection, path, node->interfaces[i], &kVTable,
                                                                   m_services.back().get(), nullptr, nullptr);
                EXPECT_NE(id, 0u);
            }
        });
        g_dbus_node_info_unref(node);
    }

    /// Calls a method; answers the error's D-Bus name, empty on success.
    std::string call(const char* destination, const char* path, const char* interface, const char* method,
                     GVariant* parameters) {
        GError* error = nullptr;
        GVariant* reply = g_dbus_connection_call_sync(m_connection, destination, path, interface, method, parameters,
                                                      nullptr, G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, &error);
        if (reply) {
            g_variant_unref(reply);
            return {};
        }
        gchar* remote = g_dbus_error_get_remote_error(error);
        std::string name = remote ? remote : error->message;
        g_free(remote);
        g_error_free(error);
        return name;
    }

    void emit(const std::string& destination, const std::string& path, const char* interface, const char* signal,
              GVariant* parameters) {
        g_dbus_connection_emit_signal(m_connection, destination.empty() ? nullptr : destination.c_str(), path.c_str(),
                                      interface, signal, parameters, nullptr);
        g_dbus_connection_flush_sync(m_connection, nullptr, nullptr);
    }

    void close() {
        if (!m_connection)
            return;
        g_dbus_connection_close_sync(m_connection, nullptr, nullptr);
        g_object_unref(m_connection);
        m_connection = nullptr;
    }

private:
    struct Service {
        Handler handler;
        Property property;
    };

    void on_peer_thread(const std::function<void()>& job) {
        std::promise<void> done;
        {
            // GLib hands the call over through a futex the thread sanitizer cannot see: the job goes across under a
            // lock, which orders what this thread wrote before the call with what the job reads over there.
            std::lock_guard written(m_handoff);
            m_pending = {&job, &done};
        }
        g_main_context_invoke(
            m_context,
            +[](gpointer data) -> gboolean {
                auto* peer = static_cast<BusPeer*>(data);
                std::promise<void>* finished = nullptr;
                {
                    std::lock_guard seen(peer->m_handoff);
                    (*peer->m_pending.job)();
                    finished = std::exchange(peer->m_pending, {}).done;
                }
                finished->set_value();
                return G_SOURCE_REMOVE;
            },
            this);
        done.get_future().wait();
    }

    static void on_call(GDBusConnection*, const gchar* sender, const gchar*, const gchar*, const gchar* method,
                        GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
        GVariant* reply = static_cast<Service*>(data)->handler(sender ? sender : "", method, parameters);
        g_dbus_method_invocation_return_value(invocation, reply);
    }
    static GVariant* on_get(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name, GError**,
                            gpointer data) {
        auto* service = static_cast<Service*>(data);
        return service->property ? service->property(name) : nullptr;
    }
    static constexpr GDBusInterfaceVTable kVTable{on_call, on_get, nullptr, {}};

    GMainContext* m_context;
    struct PendingJob {
        const std::function<void()>* job = nullptr;
        std::promise<void>* done = nullptr;
    };
    std::mutex m_handoff;
    PendingJob m_pending;
    GMainLoop* m_loop;
    GDBusConnection* m_connection = nullptr;
    std::vector<std::unique_ptr<Service>> m_services;
    std::thread m_thread;
};

}  // namespace vortixa::testing
