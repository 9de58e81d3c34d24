/*
 * Checks how raw modifier flags become a set of named keys and how a trigger's required keys are
 * compared with that set. One physical key can carry two names, so modifiers_from_flags inserts
 * both, and modifiers_are_pressed has to treat them as one key while still refusing extra held
 * keys.
 */
#include "input/modifiers.h"

#include "input/mouse_event.h"

#include <gtest/gtest.h>

namespace vortixa::input {
namespace {

using config::ModifierKey;

TEST(ModifiersFromFlags, EachPhysicalModifierYieldsAllItsNames) {
    struct Case {
        std::uint32_t flags;
        std::vector<ModifierKey> expected;
    };
    // The last row sets an additional bit, 0x100, and expects it to add no modifier.
    const Case cases[] = {
        {0, {}},
        {kModifierSuper, {ModifierKey::Command, ModifierKey::Win}},
        {kModifierAlt, {ModifierKey::Option, ModifierKey::Alt}},
        {kModifierControl, {ModifierKey::Control}},
        {kModifierShift, {ModifierKey::Shift}},
        {kModifierShift | kModifierControl | 0x100, {ModifierKey::Control, ModifierKey::Shift}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        // Filling a ModifierSet makes the order of names in a row irrelevant.
        ModifierSet expected;
        for (auto key : c.expected)
            expected.insert(key);
        EXPECT_EQ(modifiers_from_flags(c.flags), expected);
    }
}

TEST(ModifiersArePressed, RequiresExactlyTheFoldedSet) {
    struct Case {
        std::vector<ModifierKey> required;
        std::uint32_t flags;
        bool expected;
    };
    // Both Win and Command come from Super, so requiring the two together is met by that single
    // key. An empty requirement matches only when nothing is held.
    const Case cases[] = {
        {{}, 0, true},
        {{}, kModifierShift, false},
        {{ModifierKey::Command}, kModifierSuper, true},
        {{ModifierKey::Win}, kModifierSuper, true},
        {{ModifierKey::Alt}, kModifierAlt, true},
        {{ModifierKey::Option}, kModifierAlt, true},
        {{ModifierKey::Command}, kModifierSuper | kModifierShift, false},
        {{ModifierKey::Control}, 0, false},
        {{ModifierKey::Control, ModifierKey::Shift}, kModifierControl | kModifierShift, true},
        {{ModifierKey::Win, ModifierKey::Command}, kModifierSuper, true},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        // The rows have no names, so a failure is identified by its index.
        SCOPED_TRACE(i);
        EXPECT_EQ(modifiers_are_pressed(cases[i].required, modifiers_from_flags(cases[i].flags)), cases[i].expected);
    }
}

}  // namespace
}  // namespace vortixa::input
