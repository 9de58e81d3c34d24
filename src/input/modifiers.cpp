/*
 * Turns event flag bits into modifier names and compares the held names with a configured list.
 * One physical key can yield two names, so both sides are folded to canonical names first.
 */
#include "input/modifiers.h"

#include "config/normalization.h"
#include "input/mouse_event.h"

namespace vortixa::input {

using config::ModifierKey;

namespace {

ModifierSet folded(ModifierSet set) {
    ModifierSet result;
    for (auto key : {ModifierKey::Command, ModifierKey::Option, ModifierKey::Control, ModifierKey::Shift,
                     ModifierKey::Alt, ModifierKey::Win})
        if (set.contains(key))
            result.insert(config::canonical_modifier_key(key));
    return result;
}

}  // namespace

ModifierSet modifiers_from_flags(std::uint32_t flags) {
    ModifierSet set;
    if (flags & kModifierSuper) {
        set.insert(ModifierKey::Command);
        set.insert(ModifierKey::Win);
    }
    if (flags & kModifierAlt) {
        set.insert(ModifierKey::Option);
        set.insert(ModifierKey::Alt);
    }
    if (flags & kModifierControl)
        set.insert(ModifierKey::Control);
    if (flags & kModifierShift)
        set.insert(ModifierKey::Shift);
    return set;
}

// Tests equality, not inclusion, so one extra held modifier fails the match. Super held gives
// Command and Win, which fold to Command; a required Win folds to the same.
bool modifiers_are_pressed(const std::vector<ModifierKey>& required, ModifierSet pressed) {
    ModifierSet wanted;
    for (auto key : required)
        wanted.insert(config::canonical_modifier_key(key));
    return wanted == folded(pressed);
}

}  // namespace vortixa::input
