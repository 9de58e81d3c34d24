#include "linux/compositor_focus/shell_extension.h"

#include "linux/gobject_ptr.h"

#include <gio/gio.h>

#include <memory>
#include <string>

namespace vortixa::compositor_focus {
namespace {

constexpr int kShellCallTimeoutMilliseconds = 2000;
// GNOME Shell's ExtensionState: ENABLED is 1; INITIALIZED (loaded, never enabled) 6 in GNOME 43.
constexpr double kStateEnabled = 1;

struct VariantUnref {
    void operator()(GVariant* value) const { g_variant_unref(value); }
};
using VariantPtr = std::unique_ptr<GVariant, VariantUnref>;

Result<VariantPtr> call_shell(const char* method, GVariant* arguments, const GVariantType* reply_type) {
    linux_backend::GErrorSlot error;
    auto* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, error.out());
    if (!bus)
        return make_error(ErrorCode::Unavailable, std::string("GNOME Shell did not answer: ") + error.message());
    auto connection = linux_backend::GObjectPtr<GDBusConnection>::adopt(bus);
    VariantPtr reply(g_dbus_connection_call_sync(
        connection.get(), "org.gnome.Shell", "/org/gnome/Shell", "org.gnome.Shell.Extensions", method, arguments,
        reply_type, G_DBUS_CALL_FLAGS_NO_AUTO_START, kShellCallTimeoutMilliseconds, nullptr, error.out()));
    if (!reply)
        return make_error(ErrorCode::Unavailable, std::string("GNOME Shell did not answer: ") + error.message());
    return reply;
}

}  // namespace

ReportPeer shell_extension_report_peer() { return ReportPeer{FocusSource::ShellExtension, "org.gnome.Shell", {}, {}}; }

ShellExtensionState shell_extension_state() {
    auto reply = call_shell("GetExtensionInfo", g_variant_new("(s)", kShellExtensionUuid), G_VARIANT_TYPE("(a{sv})"));
    if (!reply)
        return ShellExtensionState::NoShell;
    VariantPtr info(g_variant_get_child_value(reply->get(), 0));
    if (g_variant_n_children(info.get()) == 0)
        return ShellExtensionState::NotInstalled;
    double state = 0;
    if (!g_variant_lookup(info.get(), "state", "d", &state))
        return ShellExtensionState::Disabled;
    return state == kStateEnabled ? ShellExtensionState::Enabled : ShellExtensionState::Disabled;
}

Result<void> enable_shell_extension() {
    switch (shell_extension_state()) {
    case ShellExtensionState::Enabled: return {};
    case ShellExtensionState::NotInstalled:
        return make_error(ErrorCode::Unavailable,
                          "GNOME Shell does not know the Vortixa extension: install the "
                          "Vortixa package, then log out and back in");
    case ShellExtensionState::NoShell:
    case ShellExtensionState::Disabled: break;
    }
    auto reply = call_shell("EnableExtension", g_variant_new("(s)", kShellExtensionUuid), G_VARIANT_TYPE("(b)"));
    if (!reply)
        return reply.error();
    gboolean enabled = FALSE;
    g_variant_get(reply->get(), "(b)", &enabled);
    if (!enabled)
        return make_error(ErrorCode::Unavailable, "GNOME Shell did not enable the Vortixa extension");
    return {};
}

}  // namespace vortixa::compositor_focus
