#pragma once

#include "common/result.h"
#include "tool_shortcuts/shortcut_registrar.h"

#include <functional>
#include <optional>
#include <set>
#include <string>

namespace vortixa::linux_app {

/// The GTK accelerator keybinder reads for a canonical tool shortcut: Cmd is <Super>, Ctrl <Control>, Option
/// <Alt>, Shift <Shift>; "Cmd+Shift+A" becomes "<Super><Shift>a". None for a text outside the tool grammar.
std::optional<std::string> keybinder_accelerator(const std::string& canonical);

/// How the user reads a canonical shortcut on Linux: "Cmd+Option+K" is "Super+Alt+K".
std::string linux_shortcut_name(const std::string& canonical);

/// Global tool shortcuts over keybinder-3.0 (passive key grabs on the X root window). Main thread only: keybinder
/// works through GDK. The command and setup paths that use it run there (`save_scratchpad_shortcut` is a "main"
/// command). A shortcut that another client already grabbed is refused with a message naming it; keybinder then
/// holds nothing for it. Matching is by key and exact modifiers, so Shift+letter shortcuts fire as recorded.
class KeybinderShortcutRegistrar final : public tool_shortcuts::ShortcutRegistrar {
public:
    /// `on_press` runs on the main thread for every press of a registered shortcut, never for its release.
    explicit KeybinderShortcutRegistrar(std::function<void()> on_press);
    /// Releases every shortcut still registered.
    ~KeybinderShortcutRegistrar() override;
    KeybinderShortcutRegistrar(const KeybinderShortcutRegistrar&) = delete;
    KeybinderShortcutRegistrar& operator=(const KeybinderShortcutRegistrar&) = delete;

    Result<void> register_shortcut(const std::string& canonical) override;
    Result<void> unregister_shortcut(const std::string& canonical) override;

private:
    static void on_key(const char* keystring, void* data);

    std::function<void()> m_on_press;
    std::set<std::string> m_bound;  ///< accelerators bound through this registrar
};

}  // namespace vortixa::linux_app
