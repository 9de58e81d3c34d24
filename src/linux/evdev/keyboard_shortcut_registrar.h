#pragma once

#include "linux/evdev/keyboard_layout.h"
#include "linux/evdev/shortcut_chords.h"
#include "tool_shortcuts/shortcut_registrar.h"

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace vortixa::evdev {

/// Global shortcuts where the desktop offers no facility for them: the chord is matched on the keyboards the
/// evdev input reads without a grab (`ShortcutChords`), so the keys also reach the focused window. The key is
/// looked up in the session's layout (the compositor's keymap where it announces one, else `layout`), so a
/// letter is the key that types it. A shortcut works while the input source runs (gestures have device access).
/// Any thread, one call at a time: the first registration waits for the compositor's answers, so it is made off
/// the main thread.
class KeyboardShortcutRegistrar final : public tool_shortcuts::ShortcutRegistrar {
public:
    struct Options {
        LayoutNames layout;
        bool ask_compositor = true;
    };

    /// `on_press` runs on the forwarding thread for every press of a registered shortcut: it must return at once.
    KeyboardShortcutRegistrar(std::shared_ptr<ShortcutChords> chords, std::function<void()> on_press, Options options);
    /// Removes every chord still registered and the listener.
    ~KeyboardShortcutRegistrar() override;
    KeyboardShortcutRegistrar(const KeyboardShortcutRegistrar&) = delete;
    KeyboardShortcutRegistrar& operator=(const KeyboardShortcutRegistrar&) = delete;

    /// Fails with "Could not register shortcut {shortcut}: {reason}" when the text or the layout has no such key.
    Result<void> register_shortcut(const std::string& canonical) override;
    Result<void> unregister_shortcut(const std::string& canonical) override;
    bool needs_main_thread() const override { return false; }

private:
    Result<const KeyboardLayout*> layout();

    std::shared_ptr<ShortcutChords> m_chords;
    Options m_options;
    std::optional<KeyboardLayout> m_layout;
    std::map<std::string, KeyChord> m_registered;
};

}  // namespace vortixa::evdev
