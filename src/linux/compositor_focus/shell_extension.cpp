/*
 * Gets GNOME Shell to run the extension variant that suits it, through blocking D-Bus calls.
 * `enable_shell_extension` opens a connection, and `status_on` reads the shell's version, derives
 * the uuid from it and reduces the shell's answer about that uuid to one state. That state decides
 * between finishing at once, returning a message for the user and asking the shell to enable the
 * variant. The order matters, because the uuid is unknown until the version has been read. Nothing
 * is kept here between calls.
 */
#include "linux/compositor_focus/shell_extension.h"

#include "linux/gobject_ptr.h"

#include <gio/gio.h>

#include <charconv>
#include <cstdint>
#include <memory>
#include <string>

namespace vortixa::compositor_focus {
namespace {

// Applies to each call. Enabling can make four in a row (version, state, two enables), so a slow
// shell can hold the caller for about 8 s.
constexpr int kShellCallTimeoutMilliseconds = 2000;
// The first GNOME Shell that loads extensions as ES modules, and no longer as scripts.
constexpr int kFirstModuleShell = 45;

// GNOME Shell's ExtensionState, the same numbers in 42 to 50 (46 renamed ENABLED to ACTIVE and DISABLED to
// INACTIVE). The others (disabled, initialized, enabling, disabling, downloading) are "not running".
constexpr double kStateEnabled = 1;
constexpr double kStateError = 3;
constexpr double kStateOutOfDate = 4;
constexpr double kStateUninstalled = 99;

// `unique_ptr` does not run its deleter on null, so a failed call's empty reply is never passed to
// `g_variant_unref`.
struct VariantUnref {
    void operator()(GVariant* value) const { g_variant_unref(value); }
};
using VariantPtr = std::unique_ptr<GVariant, VariantUnref>;
using Connection = linux_backend::GObjectPtr<GDBusConnection>;

// Only NoShell and Disabled let `enable_shell_extension` go on to the enabling call; the others
// end it early.
enum class ShellExtensionState : std::uint8_t {
    NoShell,       // GNOME Shell does not answer on the session bus
    NotInstalled,  // the shell does not know the extension (not installed, or installed after it started)
    Disabled,      // installed, not running
    Enabled,
    OutOfDate,  // the shell's version is not one the extension lists
    Failed,     // the shell tried to run it and could not
};

struct ShellExtensionStatus {
    ShellExtensionState state = ShellExtensionState::NoShell;
    std::string uuid;           // the variant for this shell
    std::string shell_version;  // as the shell names itself; empty when it does not say
    std::string error;          // the shell's reason when Failed
};

Error no_answer(const linux_backend::GErrorSlot& error) {
    return make_error(ErrorCode::Unavailable, std::string("GNOME Shell did not answer: ") + error.message());
}

// An empty address uses GLib's shared session bus connection. A given address opens a separate
// one, which needs both flags: one to authenticate as a client, the other to register with the
// message bus and get a unique name.
Result<Connection> open_bus(const std::string& address) {
    linux_backend::GErrorSlot error;
    GDBusConnection* bus = address.empty()
                               ? g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, error.out())
                               : g_dbus_connection_new_for_address_sync(
                                     address.c_str(),
                                     static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                                       G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                                     nullptr, nullptr, error.out());
    if (!bus)
        return no_answer(error);
    return Connection::adopt(bus);
}

// A floating `arguments` is consumed by the call, so callers pass a fresh `g_variant_new` and do
// not release it. A reply of another type than `reply_type` comes back as an error, so callers can
// unpack a successful one without checking its shape. The no-auto-start flag keeps the question
// from launching a shell where none runs.
Result<VariantPtr> call_shell(const Connection& connection, const char* interface, const char* method,
                              GVariant* arguments, const GVariantType* reply_type) {
    linux_backend::GErrorSlot error;
    VariantPtr reply(g_dbus_connection_call_sync(connection.get(), "org.gnome.Shell", "/org/gnome/Shell", interface,
                                                 method, arguments, reply_type, G_DBUS_CALL_FLAGS_NO_AUTO_START,
                                                 kShellCallTimeoutMilliseconds, nullptr, error.out()));
    if (!reply)
        return no_answer(error);
    return reply;
}

Result<VariantPtr> call_extensions(const Connection& connection, const char* method, const char* uuid,
                                   const GVariantType* reply_type) {
    return call_shell(connection, "org.gnome.Shell.Extensions", method, g_variant_new("(s)", uuid), reply_type);
}

// Failure gives an empty string rather than an error, and `shell_extension_uuid` then picks the
// module variant.
std::string shell_version(const Connection& connection) {
    auto reply = call_shell(connection, "org.freedesktop.DBus.Properties", "Get",
                            g_variant_new("(ss)", "org.gnome.Shell.Extensions", "ShellVersion"), G_VARIANT_TYPE("(v)"));
    if (!reply)
        return {};
    // The reply is a tuple holding a variant that holds the value, so it is unwrapped twice; each
    // step returns a new reference that needs its own release.
    VariantPtr boxed(g_variant_get_child_value(reply->get(), 0));
    VariantPtr value(g_variant_get_variant(boxed.get()));
    if (!g_variant_is_of_type(value.get(), G_VARIANT_TYPE_STRING))
        return {};
    return g_variant_get_string(value.get(), nullptr);
}

ShellExtensionStatus status_on(const Connection& connection) {
    ShellExtensionStatus status;
    status.shell_version = shell_version(connection);
    status.uuid = shell_extension_uuid(status.shell_version);
    auto reply = call_extensions(connection, "GetExtensionInfo", status.uuid.c_str(), G_VARIANT_TYPE("(a{sv})"));
    // A failed call counts as NoShell even if the version was read before it.
    if (!reply) {
        status.state = ShellExtensionState::NoShell;
        return status;
    }
    VariantPtr info(g_variant_get_child_value(reply->get(), 0));
    double state = 0;
    // An empty dictionary means the shell has no entry for this uuid. A state that is missing or
    // not a double counts as Disabled, so enabling is still tried.
    if (g_variant_n_children(info.get()) == 0)
        status.state = ShellExtensionState::NotInstalled;
    else if (!g_variant_lookup(info.get(), "state", "d", &state))
        status.state = ShellExtensionState::Disabled;
    else if (state == kStateEnabled)
        status.state = ShellExtensionState::Enabled;
    else if (state == kStateOutOfDate)
        status.state = ShellExtensionState::OutOfDate;
    else if (state == kStateError)
        status.state = ShellExtensionState::Failed;
    else if (state == kStateUninstalled)
        status.state = ShellExtensionState::NotInstalled;
    else
        status.state = ShellExtensionState::Disabled;
    // "&s" borrows the text from `info`, so it is copied into the status before `info` is
    // released.
    const gchar* error = nullptr;
    if (status.state == ShellExtensionState::Failed && g_variant_lookup(info.get(), "error", "&s", &error))
        status.error = error;
    return status;
}

}  // namespace

// Reads only the leading digits: "44.10" gives 44 and the script variant, "46.rc" gives 46 and the
// module one. Empty text or a number too large for an int sets `fault` and also gives the module
// variant.
const char* shell_extension_uuid(std::string_view shell_version) {
    int major = 0;
    const auto [end, fault] = std::from_chars(shell_version.data(), shell_version.data() + shell_version.size(), major);
    if (fault != std::errc{} || major >= kFirstModuleShell)
        return kModuleShellExtensionUuid;
    return kShellExtensionUuid;
}

ReportPeer shell_extension_report_peer() { return ReportPeer{FocusSource::ShellExtension, "org.gnome.Shell", {}, {}}; }

Result<void> enable_shell_extension(const std::string& bus_address) {
    auto connection = open_bus(bus_address);
    if (!connection)
        return connection.error();
    const auto status = status_on(*connection);
    switch (status.state) {
    case ShellExtensionState::Enabled: return {};
    case ShellExtensionState::NotInstalled:
        return make_error(ErrorCode::Unavailable,
                          "GNOME Shell does not know the Vortixa extension: install the "
                          "Vortixa package, then log out and back in");
    case ShellExtensionState::OutOfDate:
        return make_error(ErrorCode::Unavailable,
                          "The Vortixa extension was not made for GNOME Shell " + status.shell_version +
                              ": update Vortixa, or let GNOME Shell run extensions made for older versions "
                              "(gsettings set org.gnome.shell disable-extension-version-validation true)");
    case ShellExtensionState::Failed:
        return make_error(ErrorCode::Unavailable, "GNOME Shell could not run the Vortixa extension: " + status.error);
    // NoShell goes on as well: the status carries no reason for it, so the call below either fails
    // with one to report or succeeds if the shell answers by now.
    case ShellExtensionState::NoShell:
    case ShellExtensionState::Disabled: break;
    }
    auto reply = call_extensions(*connection, "EnableExtension", status.uuid.c_str(), G_VARIANT_TYPE("(b)"));
    if (!reply)
        return reply.error();
    // `g_variant_get` writes a whole `gboolean`, which is an int; a C++ `bool` here would be
    // overrun.
    gboolean enabled = FALSE;
    g_variant_get(reply->get(), "(b)", &enabled);
    if (!enabled)
        return make_error(ErrorCode::Unavailable, "GNOME Shell did not enable the Vortixa extension");
    // The other variant waits, out of date, for the shell on the other side of 45; a shell that does not know it
    // answers false, which changes nothing.
    const char* other = status.uuid == kShellExtensionUuid ? kModuleShellExtensionUuid : kShellExtensionUuid;
    (void)call_extensions(*connection, "EnableExtension", other, G_VARIANT_TYPE("(b)"));
    // Success rests on the first variant alone; the other call's result is dropped, even if it
    // timed out.
    return {};
}

}  // namespace vortixa::compositor_focus
