/*
 * Checks the two halves of modifier tracking. ModifierKeys follows presses per keyboard and
 * reports them as flags and as key codes; HeldModifiers takes such a list of codes and lets a
 * caller wait until the modifiers it does not name are up.
 */
#include "linux/evdev/modifier_keys.h"

#include "linux/evdev/held_modifiers.h"

#include "input/mouse_event.h"

#include <gtest/gtest.h>
#include <linux/input.h>

#include <thread>

namespace vortixa::evdev {
namespace {

TEST(ModifierKeys, HeldWhileAnyKeyboardHoldsItAndGoneWithItsKeyboard) {
    ModifierKeys keys;
    keys.key(1, KEY_LEFTSHIFT, 1);
    keys.key(2, KEY_RIGHTSHIFT, 1);
    keys.key(2, KEY_RIGHTALT, 1);
    keys.key(1, KEY_A, 1);
    keys.key(1, KEY_LEFTSHIFT, 2);  // auto-repeat changes nothing
    EXPECT_EQ(keys.flags(), input::kModifierShift | input::kModifierAlt);
    // Left Shift is up on keyboard 1, but right Shift is still down on keyboard 2, so the flag
    // stays.
    keys.key(1, KEY_LEFTSHIFT, 0);
    EXPECT_EQ(keys.flags(), input::kModifierShift | input::kModifierAlt);
    EXPECT_EQ(keys.held(), (std::vector<std::uint16_t>{KEY_RIGHTSHIFT, KEY_RIGHTALT}));
    keys.remove_device(2);
    EXPECT_EQ(keys.flags(), 0u);
    keys.key(3, KEY_LEFTMETA, 1);
    keys.key(3, KEY_RIGHTCTRL, 1);
    EXPECT_EQ(keys.flags(), input::kModifierSuper | input::kModifierControl);
}

TEST(HeldModifiers, ShortcutWaitsOnlyForModifiersItDoesNotList) {
    HeldModifiers held;
    held.publish({KEY_LEFTCTRL, KEY_LEFTSHIFT});
    // Control is the shortcut's own; Shift, the trigger's, must come up first.
    EXPECT_EQ(held.wait_for_release({KEY_LEFTCTRL, KEY_RIGHTCTRL}, std::chrono::milliseconds(1)),
              std::vector<std::uint16_t>{KEY_LEFTSHIFT});
    // The release may come before or during the wait below; both end with an empty list, and the
    // 30 seconds are only an upper limit.
    std::jthread hand([&] { held.publish({KEY_LEFTCTRL}); });
    EXPECT_EQ(held.wait_for_release({KEY_LEFTCTRL, KEY_RIGHTCTRL}, std::chrono::seconds(30)),
              std::vector<std::uint16_t>{});
}

}  // namespace
}  // namespace vortixa::evdev
