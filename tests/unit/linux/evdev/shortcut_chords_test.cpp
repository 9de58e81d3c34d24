/*
 * Follows a shortcut from its text to a key press. parse_shortcut reads the text, chord_for turns
 * it into a KeyChord (key code and modifier flags) for one keyboard layout, and ShortcutChords
 * compares presses with the chords added to it and calls its listener on a match.
 * KeyboardShortcutRegistrar does these steps for its caller on a ShortcutChords it shares, and
 * takes its chords out again when it ends.
 */
#include "linux/evdev/shortcut_chords.h"
#include "input/mouse_event.h"
#include "linux/evdev/keyboard_shortcut_registrar.h"

#include <gtest/gtest.h>
#include <linux/input.h>

#include <atomic>

namespace vortixa::evdev {
namespace {

constexpr std::uint32_t kShift = input::kModifierShift;
constexpr std::uint32_t kCtrl = input::kModifierControl;
constexpr std::uint32_t kAlt = input::kModifierAlt;
constexpr std::uint32_t kSuper = input::kModifierSuper;

KeyboardLayout layout(const char* name) {
    auto compiled = KeyboardLayout::from_names({"", "", name, "", ""});
    EXPECT_TRUE(compiled) << name;
    return std::move(compiled.value());
}

TEST(ShortcutChords, ShortcutsBecomeTheKeyThatTypesTheirCharacterInTheLayout) {
    struct Case {
        const char* layout;
        const char* shortcut;
        KeyChord chord;
    };
    // Cmd becomes Super and Option becomes Alt. Delete means the backspace key here, so
    // KEY_BACKSPACE is expected and not KEY_DELETE.
    const Case cases[] = {
        {"us", "Ctrl+Option+N", {KEY_N, kCtrl | kAlt}},
        {"us", "Cmd+Shift+A", {KEY_A, kSuper | kShift}},
        {"us", "Ctrl+1", {KEY_1, kCtrl}},
        {"us", "Ctrl+Space", {KEY_SPACE, kCtrl}},
        {"us", "Option+Enter", {KEY_ENTER, kAlt}},
        {"us", "Ctrl+Delete", {KEY_BACKSPACE, kCtrl}},
        {"us", "Cmd+Up", {KEY_UP, kSuper}},
        // QWERTZ swaps Y and Z; AZERTY puts A where QWERTY has Q and types digits with Shift.
        {"de", "Ctrl+Z", {KEY_Y, kCtrl}},
        {"fr", "Ctrl+A", {KEY_Q, kCtrl}},
        {"fr", "Ctrl+1", {KEY_1, kCtrl | kShift}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.layout) + " " + c.shortcut);
        auto shortcut = actions::parse_shortcut(c.shortcut);
        ASSERT_TRUE(shortcut);
        // If the layout needs Shift to type the character, Shift joins the chord: Ctrl+1 on fr
        // becomes KEY_1 with Control and Shift, though the text names no Shift.
        auto chord = chord_for(shortcut.value(), layout(c.layout));
        ASSERT_TRUE(chord) << chord.error().message;
        EXPECT_EQ(chord.value(), c.chord);
    }
}

TEST(ShortcutChords, MatchesExactModifiersOnTheKeyPressOnly) {
    ShortcutChords chords;
    int presses = 0;
    chords.set_listener([&] { ++presses; });
    chords.add({KEY_N, kCtrl | kAlt});
    chords.add({KEY_N, kCtrl | kAlt});  // twice is once
    struct Case {
        const char* what;
        std::uint16_t code;
        std::uint32_t modifiers;
        bool matches;
    };
    const Case cases[] = {
        {"the chord", KEY_N, kCtrl | kAlt, true},    {"one modifier more", KEY_N, kCtrl | kAlt | kShift, false},
        {"one modifier less", KEY_N, kCtrl, false},  {"no modifier", KEY_N, 0, false},
        {"another key", KEY_M, kCtrl | kAlt, false}, {"a modifier key itself", KEY_LEFTCTRL, kCtrl | kAlt, false},
    };
    int expected = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(chords.press(c.code, c.modifiers), c.matches);
        // The listener must run once for a match and not at all otherwise. Only the first case
        // matches, so the count stays at 1 through the other five.
        expected += c.matches ? 1 : 0;
        EXPECT_EQ(presses, expected);
    }
    // One removal is enough, although the chord was added twice.
    chords.remove({KEY_N, kCtrl | kAlt});
    EXPECT_FALSE(chords.press(KEY_N, kCtrl | kAlt));
    EXPECT_EQ(presses, expected);
}

TEST(KeyboardShortcutRegistrar, RegistersReplacesAndReleasesChordsInTheGivenLayout) {
    auto chords = std::make_shared<ShortcutChords>();
    std::atomic<int> presses = 0;
    {
        KeyboardShortcutRegistrar registrar(chords, [&] { ++presses; }, {{"", "", "de", "", ""}, false});
        ASSERT_TRUE(registrar.register_shortcut("Ctrl+Option+Z"));
        // On the German layout Z is typed by the key that types Y on us, so KEY_Y matches and
        // KEY_Z does not.
        EXPECT_TRUE(chords->press(KEY_Y, kCtrl | kAlt));
        EXPECT_FALSE(chords->press(KEY_Z, kCtrl | kAlt));
        EXPECT_EQ(presses, 1);

        // A second shortcut is added beside the first; removing the first must leave this one
        // working.
        ASSERT_TRUE(registrar.register_shortcut("Cmd+Shift+A"));
        ASSERT_TRUE(registrar.unregister_shortcut("Ctrl+Option+Z"));
        EXPECT_FALSE(chords->press(KEY_Y, kCtrl | kAlt));
        EXPECT_TRUE(chords->press(KEY_A, kSuper | kShift));
        EXPECT_EQ(presses, 2);
        EXPECT_TRUE(registrar.unregister_shortcut("Ctrl+Option+Z"));  // not registered: nothing to do

        // Text without a key fails while it is parsed, and the registrar puts the shortcut's text
        // in front of the parser's reason.
        auto refused = registrar.register_shortcut("Ctrl+");
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().message, "Could not register shortcut Ctrl+: Shortcut must include a key");
    }
    // The registrar's end takes its chords and its listener with it.
    EXPECT_FALSE(chords->press(KEY_A, kSuper | kShift));
    // The count still reads 2, so the press after the registrar's end did not reach its callback
    // either.
    EXPECT_EQ(presses, 2);
}

}  // namespace
}  // namespace vortixa::evdev
