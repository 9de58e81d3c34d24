/*
 * Plans the typing of a shortcut as plain data: first which modifiers it needs, then the ordered
 * presses and releases. Nothing is sent from here.
 */
#include "actions/keystroke_plan.h"

namespace vortixa::actions {

std::vector<ModifierKey> modifier_keys_for(const ShortcutModifiers& modifiers, bool key_needs_shift) {
    std::vector<ModifierKey> keys;
    if (modifiers.command)
        keys.push_back(ModifierKey::Super);
    if (modifiers.control)
        keys.push_back(ModifierKey::Control);
    if (modifiers.option)
        keys.push_back(ModifierKey::Alt);
    // One Shift is added even when both conditions hold, so it is never pressed twice.
    if (modifiers.shift || key_needs_shift)
        keys.push_back(ModifierKey::Shift);
    return keys;
}

std::vector<KeyTransition> keystroke_transitions(const KeystrokeKeys& keys) {
    std::vector<KeyTransition> transitions;
    for (auto code : keys.held_modifiers)
        transitions.push_back({code, false});
    for (auto code : keys.modifiers)
        transitions.push_back({code, true});
    transitions.push_back({keys.key, true});
    transitions.push_back({keys.key, false});
    // Reverse order nests the presses. With H held, modifiers C and S and key T, the sequence is H
    // up, C down, S down, T down, T up, S up, C up, H down.
    for (auto it = keys.modifiers.rbegin(); it != keys.modifiers.rend(); ++it)
        transitions.push_back({*it, false});
    for (auto code : keys.held_modifiers)
        transitions.push_back({code, true});
    return transitions;
}

}  // namespace vortixa::actions
