// A status-notifier watcher with one host, as a panel provides on most desktops: indicators register with it
// instead of falling back to an XEmbed status icon. Runs until its bus goes away.
// Usage: vortixa-status-notifier-watcher   (prints "ready" once it owns its name)
#include <gio/gio.h>

#include <cstdio>

namespace {

// GDBus checks incoming calls against this XML before any handler runs, so on_method and
// on_property are reached only for members declared here, with arguments of the declared types.
// Both handlers are stateless: a registration is acknowledged but not stored, and the item list
// reads as empty.
constexpr const char* kInterface = R"(
<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
  </interface>
</node>)";

void on_method(GDBusConnection*, const char*, const char*, const char*, const char*, GVariant*,
               GDBusMethodInvocation* invocation, gpointer) {
    // A null value sends an empty reply, which fits both methods because neither declares an out
    // argument. It also completes the invocation, so it must happen once per call.
    g_dbus_method_invocation_return_value(invocation, nullptr);
}

GVariant* on_property(GDBusConnection*, const char*, const char*, const char*, const char* name, GError**, gpointer) {
    if (g_strcmp0(name, "IsStatusNotifierHostRegistered") == 0)
        return g_variant_new_boolean(TRUE);
    if (g_strcmp0(name, "ProtocolVersion") == 0)
        return g_variant_new_int32(0);
    // Reached for RegisteredStatusNotifierItems, the one readable property not matched above;
    // length 0 yields an empty "as" array.
    return g_variant_new_strv(nullptr, 0);
}

// The setter can be null because the XML declares every property read-only.
const GDBusInterfaceVTable kVTable{on_method, on_property, nullptr, {}};

}  // namespace

int main() {
    GError* error = nullptr;
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kInterface, &error);
    GDBusConnection* bus = node ? g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error) : nullptr;
    if (!bus) {
        std::fprintf(stderr, "vortixa-status-notifier-watcher: %s\n", error ? error->message : "no bus");
        return 1;
    }
    // Nothing quits the main loop below, so losing the bus connection is what ends the process.
    g_dbus_connection_set_exit_on_close(bus, TRUE);
    // The object is exported before the name is requested, so a client that sees the name appear
    // finds the object already there.
    if (!g_dbus_connection_register_object(bus, "/StatusNotifierWatcher", node->interfaces[0], &kVTable, nullptr,
                                           nullptr, &error)) {
        std::fprintf(stderr, "vortixa-status-notifier-watcher: %s\n", error->message);
        return 1;
    }
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
        g_variant_new("(su)", "org.kde.StatusNotifierWatcher", 4u /* do not queue */), G_VARIANT_TYPE("(u)"),
        G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
    // Stays 0 when the call fails, so the check below covers both a failed call and a name owned
    // by someone else.
    guint32 result = 0;
    if (reply)
        g_variant_get(reply, "(u)", &result);
    if (result != 1 /* primary owner */) {
        std::fprintf(stderr, "vortixa-status-notifier-watcher: could not own the watcher name\n");
        return 1;
    }
    std::printf("ready\n");
    // Piped stdout is block-buffered, and without the flush a waiting parent would not see the
    // line while the loop runs.
    std::fflush(stdout);
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    g_main_loop_run(loop);
    return 0;
}
