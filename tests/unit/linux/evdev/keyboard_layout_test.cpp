/*
 * Checks KeyboardLayout, which compiles XKB layout names or a keymap's text and then finds the key
 * that types a character or named key. Layouts come in through from_names or from_keymap_text, and
 * locate answers with an evdev key code and whether Shift is needed, or with nothing. The last
 * test covers where the names come from: an environment lookup fills the same LayoutNames that
 * from_names takes.
 */
#include "linux/evdev/keyboard_layout.h"

#include <gtest/gtest.h>
#include <linux/input.h>

#include <map>
#include <string>

namespace vortixa::evdev {
namespace {

using actions::NamedKey;

// Real layouts from the system's XKB data: a letter must land on the key that types it in the session's layout,
// not on the key that types it in US QWERTY.
TEST(KeyboardLayout, FindsTheKeyThatTypesACharacterInEachLayout) {
    struct Case {
        const char* layout;
        const char* variant;
        actions::ShortcutKey key;
        // The flag says whether Shift must be held: '?' on us is Shift with the slash key, and '1'
        // on fr is Shift with the key that types 1 on us.
        KeyLocation location;
    };
    const Case cases[] = {
        {"us", "", U'a', {KEY_A, false}},
        {"us", "", U'?', {KEY_SLASH, true}},
        {"us", "", NamedKey::Left, {KEY_LEFT, false}},
        {"us", "", NamedKey::F5, {KEY_F5, false}},
        {"fr", "", U'a', {KEY_Q, false}},
        {"fr", "", U'q', {KEY_A, false}},
        {"fr", "", U'm', {KEY_SEMICOLON, false}},
        {"fr", "", U'1', {KEY_1, true}},
        {"de", "", U'z', {KEY_Y, false}},
        {"de", "", U'y', {KEY_Z, false}},
        {"us", "dvorak", U't', {KEY_K, false}},
        {"us", "dvorak", U'q', {KEY_X, false}},
        {"ru", "", U'\u0444', {KEY_A, false}},  // Cyrillic ef, where QWERTY has A
        {"de", "", NamedKey::Return, {KEY_ENTER, false}},
    };
    // Each layout is compiled once and shared by its cases, under names such as "us()" and
    // "us(dvorak)".
    std::map<std::string, KeyboardLayout> layouts;
    for (const auto& c : cases) {
        const std::string name = std::string(c.layout) + "(" + c.variant + ")";
        SCOPED_TRACE(name);
        auto found = layouts.find(name);
        if (found == layouts.end()) {
            auto layout = KeyboardLayout::from_names({"", "", c.layout, c.variant, ""});
            // Stops the test before value() is moved out of a result that holds an error.
            ASSERT_TRUE(layout) << layout.error().message;
            found = layouts.emplace(name, std::move(layout.value())).first;
        }
        EXPECT_EQ(found->second.locate(c.key), std::optional<KeyLocation>(c.location));
    }
}

TEST(KeyboardLayout, CharacterOnNoPlainOrShiftedKeyIsNotFound) {
    auto us = KeyboardLayout::from_names({"", "", "us", "", ""});
    ASSERT_TRUE(us);
    EXPECT_EQ(us->locate(U'\u00e9'), std::nullopt);  // é needs a dead key or AltGr, neither of which we press
    auto de = KeyboardLayout::from_names({"", "", "de", "", ""});
    ASSERT_TRUE(de);
    EXPECT_EQ(de->locate(U'@'), std::nullopt);  // AltGr+Q on German keyboards
}

TEST(KeyboardLayout, UnknownLayoutIsAnError) {
    auto layout = KeyboardLayout::from_names({"", "", "no-such-layout", "", ""});
    ASSERT_FALSE(layout);
    // The message carries the layout's name, so it shows which setting could not be loaded.
    EXPECT_EQ(layout.error().message, "Could not load the keyboard layout no-such-layout");
}

TEST(KeyboardLayout, KeymapTextAsACompositorSendsIt) {
    auto layout = KeyboardLayout::from_keymap_text(
        "xkb_keymap { xkb_keycodes { include \"evdev\" }; xkb_types { include \"complete\" };"
        " xkb_compat { include \"complete\" }; xkb_symbols { include \"pc+de\" }; };");
    ASSERT_TRUE(layout) << layout.error().message;
    EXPECT_EQ(layout->locate(U'z'), std::optional<KeyLocation>(KeyLocation{KEY_Y, false}));
    // Text that does not parse gives an error, not a layout that finds nothing.
    EXPECT_FALSE(KeyboardLayout::from_keymap_text("not a keymap"));
}

TEST(LayoutNamesFromEnvironment, ReadsTheXkbDefaults) {
    const std::map<std::string, std::string> environment{{"XKB_DEFAULT_LAYOUT", "fr,us"},
                                                         {"XKB_DEFAULT_OPTIONS", "grp:alt_shift_toggle"}};
    const auto names = layout_names_from_environment([&](const char* name) -> const char* {
        const auto found = environment.find(name);
        // An unset variable is reported as null and leaves its name empty, as the two names before
        // the layout and the variant show. A list such as "fr,us" is kept whole.
        return found == environment.end() ? nullptr : found->second.c_str();
    });
    EXPECT_EQ(names, (LayoutNames{"", "", "fr,us", "", "grp:alt_shift_toggle"}));
}

}  // namespace
}  // namespace vortixa::evdev
