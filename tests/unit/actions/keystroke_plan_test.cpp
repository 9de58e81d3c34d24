#include "actions/keystroke_plan.h"

#include <gtest/gtest.h>

namespace vortixa::actions {
namespace {

TEST(KeystrokePlan, PressesOnlyListedModifiersInFixedOrder) {
    using enum ModifierKey;
    EXPECT_EQ(modifier_keys_for({true, true, true, true}, false), (std::vector{Super, Control, Alt, Shift}));
    EXPECT_EQ(modifier_keys_for({false, true, false, false}, false), (std::vector{Control}));
    EXPECT_TRUE(modifier_keys_for({}, false).empty());
    // A character on the shifted level gets Shift, once, even when the shortcut lists it too.
    EXPECT_EQ(modifier_keys_for({false, true, false, false}, true), (std::vector{Control, Shift}));
    EXPECT_EQ(modifier_keys_for({false, false, false, true}, true), (std::vector{Shift}));
}

TEST(KeystrokePlan, ReleasesHeldModifiersAroundTheKeystrokeAndRestoresThem) {
    // The user still holds Control (37) and Super (133) from the trigger; the shortcut is Alt (64) + Shift (50) + 113.
    auto transitions = keystroke_transitions({{37, 133}, {64, 50}, 113});
    std::vector<KeyTransition> expected{
        {37, false}, {133, false},  // held modifiers up first
        {64, true},  {50, true},    // the shortcut's modifiers, in order
        {113, true}, {113, false},  // the key
        {50, false}, {64, false},   // modifiers up in reverse
        {37, true},  {133, true},   // the user's modifiers as they were
    };
    EXPECT_EQ(transitions, expected);
}

TEST(KeystrokePlan, PlainKeyIsOnePressAndRelease) {
    EXPECT_EQ(keystroke_transitions({{}, {}, 36}), (std::vector<KeyTransition>{{36, true}, {36, false}}));
}

}  // namespace
}  // namespace vortixa::actions
