#pragma once

#include "actions/action_execution.h"
#include "linux/desktop_backend.h"

#include <memory>
#include <string>

namespace vortixa::linux_backend {

/// Types shortcuts into the focused window with XTest on a connection of its own, opened with the first shortcut
/// and kept; shortcuts take turns on it. Only the shortcut's modifiers reach the window: modifier keys the user
/// still holds (the trigger's, say) are released around the keystroke and pressed again afterwards. A character on
/// the shifted level of its key gets Shift; a character on no key is typed through a spare key code that is mapped
/// for the keystroke and cleared again. Shortcuts sent at the same time from several threads are typed one after
/// the other, never interleaved.
class X11KeySender final : public ShortcutKeys {
public:
    /// `display_name` empty: the DISPLAY of the environment.
    explicit X11KeySender(std::string display_name = {});
    ~X11KeySender() override;
    X11KeySender(const X11KeySender&) = delete;
    X11KeySender& operator=(const X11KeySender&) = delete;

    /// Fails with "Could not send shortcut: {reason}".
    Result<void> send_shortcut(const actions::Shortcut& shortcut) override;

    /// Closes the kept connection, after any shortcut being typed, and refuses later ones with "Could not send
    /// shortcut: Vortixa is shutting down". An action thread can outlive the main loop; closing the connection
    /// from its end, after the process's exit has begun tearing Xlib down, crashed inside Xlib.
    void close() override;

private:
    struct Connection;

    std::string m_display_name;
    // Guarded by the keyboard lock that shortcuts take turns on.
    std::unique_ptr<Connection> m_connection;
    bool m_closed = false;
};

}  // namespace vortixa::linux_backend
