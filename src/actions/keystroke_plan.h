#pragma once

#include "actions/shortcut.h"

#include <cstdint>
#include <vector>

namespace vortixa::actions {

/// The modifier keys a key sender presses, in the order it presses them.
enum class ModifierKey { Super, Control, Alt, Shift };

/// The modifier keys to press for a shortcut: the listed ones (command is Super, option is Alt), in the order
/// Super, Control, Alt, Shift, plus Shift when the key's character sits on the shifted level of its key (a "?"
/// typed as Shift+slash), so that shifted punctuation arrives as the character the shortcut names.
std::vector<ModifierKey> modifier_keys_for(const ShortcutModifiers& modifiers, bool key_needs_shift);

/// One synthetic key transition; `code` is the backend's key code.
struct KeyTransition {
    std::uint32_t code = 0;
    bool press = false;

    friend bool operator==(const KeyTransition&, const KeyTransition&) = default;
};

struct KeystrokeKeys {
    /// Modifier keys the user is still holding (for example the trigger's), in the order they were found.
    std::vector<std::uint32_t> held_modifiers;
    /// The modifier keys of the shortcut, in pressing order.
    std::vector<std::uint32_t> modifiers;
    std::uint32_t key = 0;
};

/// The transitions that type one shortcut with only its own modifiers: the held modifiers are released first,
/// the shortcut's modifiers pressed, the key pressed and released, the shortcut's modifiers released in reverse
/// order, and the held modifiers pressed again so the keyboard is left as the user holds it.
std::vector<KeyTransition> keystroke_transitions(const KeystrokeKeys& keys);

}  // namespace vortixa::actions
