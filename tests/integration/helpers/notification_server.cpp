// A desktop notification service (org.freedesktop.Notifications) that shows nothing and records what it is asked
// to show: one record per Notify call, appended to the file named on the command line as
// "{summary}\x1f{body}\x1e". Runs until its bus goes away.
// Usage: vortixa-notification-server FILE   (prints "ready" once it owns its name)
#include <gio/gio.h>

#include <cstdio>

namespace {

// Answers the desktop notification calls of the session bus from a single thread. main parses this
// XML, exports the object it describes, claims the bus name and then enters the main loop, which
// hands each incoming call to on_method. The handler shares the record path and the id counter
// with nothing but main and its own earlier calls, so neither needs a lock. The path must be set
// before the loop starts to dispatch calls.
constexpr const char* kInterface = R"(
<node>
  <interface name="org.freedesktop.Notifications">
    <method name="Notify">
      <arg name="app_name" type="s" direction="in"/><arg name="replaces_id" type="u" direction="in"/>
      <arg name="app_icon" type="s" direction="in"/><arg name="summary" type="s" direction="in"/>
      <arg name="body" type="s" direction="in"/><arg name="actions" type="as" direction="in"/>
      <arg name="hints" type="a{sv}" direction="in"/><arg name="expire_timeout" type="i" direction="in"/>
      <arg name="id" type="u" direction="out"/>
    </method>
    <method name="CloseNotification"><arg name="id" type="u" direction="in"/></method>
    <method name="GetCapabilities"><arg name="capabilities" type="as" direction="out"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/>
    </method>
    <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
    <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
  </interface>
</node>)";

const char* g_record_path = nullptr;
// Raised before use, so the first notification gets id 1; the notification specification does not
// allow 0 as an id. A call's replaces_id is not read: a replacement gets a new id and a record of
// its own.
guint32 g_last_id = 0;

void on_method(GDBusConnection*, const char*, const char*, const char*, const char* method, GVariant* parameters,
               GDBusMethodInvocation* invocation, gpointer) {
    if (g_strcmp0(method, "Notify") == 0) {
        const char* summary = nullptr;
        const char* body = nullptr;
        // The indexes follow the argument order in kInterface: app_name is 0, summary 3, body 4.
        // "&s" borrows the text from parameters, so it must not be freed.
        g_variant_get_child(parameters, 3, "&s", &summary);
        g_variant_get_child(parameters, 4, "&s", &body);
        // Opened and closed within each call, so the text has left the stdio buffer before the
        // reply goes out: a caller that has its id can already read the record. Summary "Saved"
        // with body "ok" appends "Saved\x1fok\x1e".
        if (FILE* record = std::fopen(g_record_path, "a")) {
            std::fprintf(record, "%s\x1f%s\x1e", summary, body);
            std::fclose(record);
        }
        // Returning a value uses up the invocation, so each branch replies exactly once.
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", ++g_last_id));
    } else if (g_strcmp0(method, "GetCapabilities") == 0) {
        // "^as" finds the end of the array by its null entry.
        const char* capabilities[] = {"body", "actions", nullptr};
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(^as)", capabilities));
    } else if (g_strcmp0(method, "GetServerInformation") == 0) {
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(ssss)", "test", "vortixa", "1", "1.2"));
    } else {
        // CloseNotification ends here, since GDBus itself refuses methods the XML does not
        // declare. A null value sends an empty reply; no NotificationClosed signal follows.
        g_dbus_method_invocation_return_value(invocation, nullptr);
    }
}

// The property handlers stay null because the interface declares no properties.
const GDBusInterfaceVTable kVTable{on_method, nullptr, nullptr, {}};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: vortixa-notification-server FILE\n");
        return 2;
    }
    g_record_path = argv[1];
    GError* error = nullptr;
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kInterface, &error);
    // Bad XML skips the connection, so both failures reach the check below with a null bus.
    GDBusConnection* bus = node ? g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error) : nullptr;
    if (!bus) {
        std::fprintf(stderr, "vortixa-notification-server: %s\n", error ? error->message : "no bus");
        return 1;
    }
    g_dbus_connection_set_exit_on_close(bus, TRUE);
    // Exported before the name is requested, so whoever sees the name owned also finds the object
    // behind it.
    if (!g_dbus_connection_register_object(bus, "/org/freedesktop/Notifications", node->interfaces[0], &kVTable,
                                           nullptr, nullptr, &error)) {
        std::fprintf(stderr, "vortixa-notification-server: %s\n", error->message);
        return 1;
    }
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
        g_variant_new("(su)", "org.freedesktop.Notifications", 4u /* do not queue */), G_VARIANT_TYPE("(u)"),
        G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
    // Stays 0 when the call fails, so a failed call and a name held by another service (reply 3)
    // take the same exit.
    guint32 result = 0;
    if (reply)
        g_variant_get(reply, "(u)", &result);
    if (result != 1 /* primary owner */) {
        std::fprintf(stderr, "vortixa-notification-server: could not own the notification name\n");
        return 1;
    }
    std::printf("ready\n");
    // Standard output is block-buffered on a pipe, and the loop below does not return: without the
    // flush a waiting parent would not see the line.
    std::fflush(stdout);
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    g_main_loop_run(loop);
    return 0;
}
