#pragma once

#include "common/result.h"

#include <string>
#include <string_view>
#include <variant>

namespace vortixa::actions {

/// The modifiers a shortcut lists. "cmd", "command", "meta" and "win" all set `command` (Super on Linux),
/// "alt" and "option" set `option` (Alt on Linux).
struct ShortcutModifiers {
    bool command = false;
    bool control = false;
    bool option = false;
    bool shift = false;

    friend bool operator==(const ShortcutModifiers&, const ShortcutModifiers&) = default;
};

/// The keys a shortcut may name by a word. "delete" and "backspace" are both BackSpace, "enter" is Return and
/// "esc" is Escape; "[" and "]" are ordinary single-character keys.
enum class NamedKey {
    Return,
    Tab,
    Space,
    BackSpace,
    Escape,
    Left,
    Right,
    Down,
    Up,
    Home,
    End,
    PageUp,
    PageDown,
    Insert,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
};

/// A named key, or one Unicode character (already lower-cased) that the key sender types.
using ShortcutKey = std::variant<NamedKey, char32_t>;

struct Shortcut {
    ShortcutModifiers modifiers;
    ShortcutKey key;

    friend bool operator==(const Shortcut&, const Shortcut&) = default;
};

/// Parses shortcut text such as "Cmd+Shift+T" or "ctrl + alt + Left": tokens split at every "+", each trimmed
/// and lower-cased; modifier words set flags, any other non-empty token is the key (the last one wins).
/// Fails with "Shortcut is empty", "Shortcut must include a key" or "Unsupported macOS shortcut key: {key}".
Result<Shortcut> parse_shortcut(std::string_view text);

/// Unicode simple lower-casing of UTF-8 text for the scripts a keyboard key can carry (Latin, Greek, Cyrillic,
/// Armenian, Georgian, full-width Latin); other code points and malformed bytes are kept as they are.
std::string unicode_lowercase(std::string_view text);

}  // namespace vortixa::actions
