#pragma once

#include "tool_shortcuts/shortcut_registrar.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>

typedef struct _GDBusConnection GDBusConnection;

namespace vortixa::portal_shortcuts {

/// Whether the session's desktop portal offers the GlobalShortcuts interface (KDE, GNOME 48 and later, Hyprland):
/// asks its "version" property on `connection` (the session bus when null), waiting at most `limit`.
bool portal_offers_global_shortcuts(GDBusConnection* connection, std::chrono::milliseconds limit);

/// Global shortcuts through org.freedesktop.portal.GlobalShortcuts. Registering one opens a portal session and
/// asks the desktop to bind it with the shortcut as its preferred trigger; the desktop may ask the user, who may
/// choose other keys or none, so the answer arrives after `register_shortcut` has answered, and a refusal then
/// goes to `on_refused` as "Could not register shortcut {shortcut}: {reason}" (to standard error without one).
/// Registering again replaces the session (the portal cannot unbind a single shortcut); unregistering closes it.
/// Main thread only: the portal's signals arrive on the main loop, and `on_press` and `on_refused` run there.
class PortalShortcutRegistrar final : public tool_shortcuts::ShortcutRegistrar {
public:
    /// `connection` null: the session bus.
    PortalShortcutRegistrar(std::function<void()> on_press, std::function<void(std::string)> on_refused = {},
                            GDBusConnection* connection = nullptr);
    ~PortalShortcutRegistrar() override;
    PortalShortcutRegistrar(const PortalShortcutRegistrar&) = delete;
    PortalShortcutRegistrar& operator=(const PortalShortcutRegistrar&) = delete;

    /// Fails with "Could not register shortcut {shortcut}: …" when the text has no portal trigger or the session bus
    /// cannot be reached; otherwise the desktop has been asked.
    Result<void> register_shortcut(const std::string& canonical) override;
    Result<void> unregister_shortcut(const std::string& canonical) override;

    struct State;

private:
    std::shared_ptr<State> m_state;
};

}  // namespace vortixa::portal_shortcuts
