/*
 * Checks parse_shortcut, which turns text such as "Cmd+Shift+T" into four modifier flags and one
 * key, and unicode_lowercase, which folds letters in UTF-8 text. A key is either a named one or a
 * single lower-case character. Tables drive most of the tests, with non-ASCII input written as
 * UTF-8 bytes so that the expected result does not depend on how an editor shows it.
 */
#include "actions/shortcut.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace vortixa::actions {
namespace {

// The four flags are positional, so their order here must match the members of ShortcutModifiers.
// Cmd, Win and Meta all set the first one, and Alt and Option the third.
ShortcutModifiers mods(bool command, bool control, bool option, bool shift) {
    return {command, control, option, shift};
}

struct ParseCase {
    std::string text;
    ShortcutModifiers modifiers;
    ShortcutKey key;
};

// "ctrl++ctrl+ + t" splits at the plus signs into ctrl, nothing, ctrl, a blank and t. The blanks
// are skipped, the repeated ctrl sets its flag once and t becomes the key. "ctrl+?" yields the
// character alone: Shift is not added by the parser.
TEST(ShortcutGrammar, ParsesModifiersAndKeys) {
    // The last entry has an em space in front and a no-break space behind, both trimmed. Its
    // literal is split because the c of "ctrl" is a hexadecimal digit and would otherwise join the
    // \x83 escape.
    const ParseCase cases[] = {
        {"Cmd+Shift+T", mods(true, false, false, true), U't'},
        {"ctrl + alt + Left", mods(false, true, true, false), NamedKey::Left},
        {"Enter", mods(false, false, false, false), NamedKey::Return},
        {"Shift+Cmd+]", mods(true, false, false, true), U']'},
        {"Ctrl+T", mods(false, true, false, false), U't'},
        {"Alt+Right", mods(false, false, true, false), NamedKey::Right},
        {"Win+E", mods(true, false, false, false), U'e'},
        {"META+option+CONTROL+shift+x", mods(true, true, true, true), U'x'},
        {"Command+Return", mods(true, false, false, false), NamedKey::Return},
        // Both words name the key that erases backwards, as on the keyboards the shortcuts were written for.
        {"Delete", mods(false, false, false, false), NamedKey::BackSpace},
        {"backspace", mods(false, false, false, false), NamedKey::BackSpace},
        {"Esc", mods(false, false, false, false), NamedKey::Escape},
        {"escape", mods(false, false, false, false), NamedKey::Escape},
        {"tab", mods(false, false, false, false), NamedKey::Tab},
        {"Space", mods(false, false, false, false), NamedKey::Space},
        {"Up", mods(false, false, false, false), NamedKey::Up},
        {"DOWN", mods(false, false, false, false), NamedKey::Down},
        {"ctrl+[", mods(false, true, false, false), U'['},
        // The navigation and function keys of PC keyboards, named as the recorder names them, in any case.
        {"Home", mods(false, false, false, false), NamedKey::Home},
        {"END", mods(false, false, false, false), NamedKey::End},
        {"pageup", mods(false, false, false, false), NamedKey::PageUp},
        {"Ctrl+PageDown", mods(false, true, false, false), NamedKey::PageDown},
        {"Shift+Insert", mods(false, false, false, true), NamedKey::Insert},
        {"F1", mods(false, false, false, false), NamedKey::F1},
        {"f5", mods(false, false, false, false), NamedKey::F5},
        {"Alt+F4", mods(false, false, true, false), NamedKey::F4},
        {"Cmd+F10", mods(true, false, false, false), NamedKey::F10},
        {"F11", mods(false, false, false, false), NamedKey::F11},
        {"ctrl+shift+F12", mods(false, true, false, true), NamedKey::F12},
        // The key may come first, modifiers may repeat, empty tokens are skipped.
        {"T+Shift+Cmd", mods(true, false, false, true), U't'},
        {"ctrl++ctrl+ + t", mods(false, true, false, false), U't'},
        // The last non-modifier token wins.
        {"A+B", mods(false, false, false, false), U'b'},
        {"ctrl+?", mods(false, true, false, false), U'?'},
        {"\"", mods(false, false, false, false), U'"'},
        {"\\", mods(false, false, false, false), U'\\'},
        // Keys outside ASCII are one character too, lower-cased like the rest of the token.
        {"Ctrl+\xC3\x84", mods(false, true, false, false), U'\u00E4'},
        {"Alt+\xD0\x96", mods(false, false, true, false), U'\u0436'},
        {"\xE2\x80\x83"
         "ctrl+k\xC2\xA0",
         mods(false, true, false, false), U'k'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto parsed = parse_shortcut(c.text);
        ASSERT_TRUE(parsed.has_value()) << parsed.error().message;
        EXPECT_EQ(parsed->modifiers, c.modifiers);
        EXPECT_EQ(parsed->key, c.key);
    }
}

TEST(ShortcutGrammar, RejectsShortcutsWithoutUsableKey) {
    // Text that is blank as a whole is "empty", while a lone "+" is not blank but leaves no key
    // token. An unknown key is quoted in lower case: "PgDn" is reported as pgdn. The last entry
    // holds two letters, so it is neither a single character nor a known name.
    const std::pair<std::string, std::string> cases[] = {
        {"", "Shortcut is empty"},
        {"   \t", "Shortcut is empty"},
        {"+", "Shortcut must include a key"},
        {"+++", "Shortcut must include a key"},
        {"Cmd+Shift", "Shortcut must include a key"},
        {"Cmd++", "Shortcut must include a key"},
        {"F13", "Unsupported macOS shortcut key: f13"},
        {"F0", "Unsupported macOS shortcut key: f0"},
        {"Ctrl+Page Down", "Unsupported macOS shortcut key: page down"},
        {"PgDn", "Unsupported macOS shortcut key: pgdn"},
        {"ctrl+\xC3\x84\xC3\x96", "Unsupported macOS shortcut key: \xC3\xA4\xC3\xB6"},
    };
    for (const auto& [text, message] : cases) {
        SCOPED_TRACE(text);
        auto parsed = parse_shortcut(text);
        // The error may only be read from a failed result, so a wrongly accepted text ends the
        // test here.
        ASSERT_FALSE(parsed.has_value());
        EXPECT_EQ(parsed.error().message, message);
    }
}

TEST(ShortcutGrammar, NamesEveryFunctionKey) {
    for (int number = 1; number <= 12; ++number) {
        const std::string text = "F" + std::to_string(number);
        SCOPED_TRACE(text);
        auto parsed = parse_shortcut(text);
        ASSERT_TRUE(parsed.has_value()) << parsed.error().message;
        // Relies on F1 to F12 being consecutive in NamedKey: for "F5" the expected key is F1 + 5 -
        // 1. Inserting another value between them breaks this sum.
        EXPECT_EQ(parsed->key, ShortcutKey(static_cast<NamedKey>(static_cast<int>(NamedKey::F1) + number - 1)));
    }
}

TEST(ShortcutGrammar, KeyOrderDoesNotMatter) {
    auto before = parse_shortcut("t+cmd+shift");
    auto after = parse_shortcut("Cmd+Shift+T");
    // Both results must hold a value before they are dereferenced below.
    ASSERT_TRUE(before && after);
    EXPECT_EQ(*before, *after);
}

TEST(UnicodeLowercase, LowersLettersOfCommonScriptsAndKeepsTheRest) {
    // The entries pick letters where adding 0x20 is not enough. The sign × (U+00D7) lies among the
    // capitals of Latin-1 and would turn into ÷, Ÿ (U+0178) drops to U+00FF, Ά moves by 0x26 and Ё
    // by 0x50. In the last entry 0xFF is never valid in UTF-8, yet the B after it is still
    // lowered. That literal is split because B would otherwise be read as part of the escape.
    const std::pair<std::string, std::string> cases[] = {
        {"ABC xyz 123 +[]", "abc xyz 123 +[]"},
        {"\xC3\x80\xC3\x97\xC3\x9E", "\xC3\xA0\xC3\x97\xC3\xBE"},  // À × Þ: the sign stays
        {"\xC5\x81\xC5\xB8", "\xC5\x82\xC3\xBF"},                  // Ł Ÿ
        {"\xCE\xA3\xCE\x86", "\xCF\x83\xCE\xAC"},                  // Σ Ά
        {"\xD0\x81\xD0\xAF", "\xD1\x91\xD1\x8F"},                  // Ё Я
        {"\xEF\xBC\xA1", "\xEF\xBD\x81"},                          // full-width A
        {"\xE4\xB8\xAD", "\xE4\xB8\xAD"},                          // a CJK ideograph has no case
        {"a\xFF"
         "B",
         "a\xFF"
         "b"},  // malformed bytes survive
    };
    for (const auto& [text, lower] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(unicode_lowercase(text), lower);
    }
}

}  // namespace
}  // namespace vortixa::actions
