#pragma once

#include "common/result.h"
#include "tool_shortcuts/shortcut_registrar.h"

#include <gdk/gdk.h>

#include <functional>
#include <map>
#include <optional>
#include <string>

namespace vortixa::linux_backend {

/// The GTK accelerator keybinder reads for a canonical tool shortcut: Cmd is <Super>, Ctrl <Control>, Option
/// <Alt>, Shift <Shift>; "Cmd+Shift+A" becomes "<Super><Shift>a". None for a text outside the tool grammar.
std::optional<std::string> keybinder_accelerator(const std::string& canonical);

/// How the user reads a canonical shortcut on Linux: "Cmd+Option+K" is "Super+Alt+K".
std::string linux_shortcut_name(const std::string& canonical);

/// Global tool shortcuts over keybinder-3.0, which takes the passive key grabs on the X root window (with the
/// Caps, Num and Scroll Lock variants) and tells whether the X server granted them. Main thread only: keybinder
/// works through GDK; the application wraps it in a `MainThreadShortcutRegistrar`, so the shortcut command, which
/// runs off the main thread, reaches it there. A shortcut that another client already grabbed is refused with a message
/// naming it; keybinder then holds nothing for it. The presses are recognised here, by key and exact modifiers (locks
/// aside): keybinder 0.3 receives a grabbed Shift combination but never calls its handler for it.
class X11ShortcutRegistrar final : public tool_shortcuts::ShortcutRegistrar {
public:
    /// `on_press` runs on the main thread for every press of a registered shortcut, never for its release.
    explicit X11ShortcutRegistrar(std::function<void()> on_press);
    /// Releases every shortcut still registered.
    ~X11ShortcutRegistrar() override;
    X11ShortcutRegistrar(const X11ShortcutRegistrar&) = delete;
    X11ShortcutRegistrar& operator=(const X11ShortcutRegistrar&) = delete;

    Result<void> register_shortcut(const std::string& canonical) override;
    Result<void> unregister_shortcut(const std::string& canonical) override;

private:
    /// A grabbed key as the X server reports its presses.
    struct Grab {
        unsigned keycode = 0;
        unsigned modifiers = 0;  ///< real X modifier bits
    };

    static void on_bound_key(const char* keystring, void* data);
    static GdkFilterReturn on_root_event(GdkXEvent* xevent, GdkEvent* event, gpointer data);

    std::function<void()> m_on_press;
    std::map<std::string, Grab> m_bound;  ///< accelerator → its grab, for every shortcut bound through this registrar
    unsigned m_lock_modifiers = 0;        ///< Caps, Num and Scroll Lock bits, which never change a shortcut
};

}  // namespace vortixa::linux_backend
