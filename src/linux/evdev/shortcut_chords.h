#pragma once

#include "actions/shortcut.h"
#include "common/result.h"
#include "linux/evdev/keyboard_layout.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace vortixa::evdev {

/// A global shortcut as the keyboards show it: the evdev code of its key and the exact modifiers held with it
/// (input::kModifier… flags, Shift included where the layout types the key's character only with Shift).
struct KeyChord {
    std::uint16_t code = 0;
    std::uint32_t modifiers = 0;

    friend bool operator==(const KeyChord&, const KeyChord&) = default;
};

/// The chord of `shortcut` in `layout` (Cmd is Super, Option is Alt). Fails with "no key of the keyboard layout
/// types {key}" when the layout has no key for it.
Result<KeyChord> chord_for(const actions::Shortcut& shortcut, const KeyboardLayout& layout);

/// The chords registered as global shortcuts, matched on the forwarding thread at every key press of the
/// keyboards (read without a grab, so the keys reach the focused window as well). Any thread.
class ShortcutChords {
public:
    void add(KeyChord chord);
    void remove(KeyChord chord);
    /// Runs for every press of a registered chord, on the forwarding thread: it must return at once.
    void set_listener(std::function<void()> on_press);

    /// A key went down (not a repeat) with `modifiers` held: true, after calling the listener, when it is a
    /// registered chord. Modifier keys themselves never match.
    bool press(std::uint16_t code, std::uint32_t modifiers) const;

private:
    mutable std::mutex m_mutex;
    std::vector<KeyChord> m_chords;
    std::shared_ptr<const std::function<void()>> m_listener;
};

}  // namespace vortixa::evdev
