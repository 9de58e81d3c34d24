/*
 * Turns shortcut text into modifier flags plus one key. The text is split at plus signs, and each
 * token is trimmed and lower-cased before it is compared, because the word tables hold lower-case
 * forms only. Tokens that are not modifiers compete for the key, which is then resolved as a key
 * word or as a single character. Lower-casing decodes UTF-8, maps each code point through fixed
 * ranges and encodes it again, without using the locale.
 */
#include "actions/shortcut.h"

#include "common/text.h"

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace vortixa::actions {
namespace {

// Expects a valid code point, as nothing is checked here. The ranges select one to four bytes:
// 0xE9 takes the second branch and gives 0xC3 0xA9.
void append_utf8(std::string& out, char32_t c) {
    auto put = [&](std::uint32_t b) { out.push_back(static_cast<char>(b)); };
    if (c < 0x80) {
        put(c);
    } else if (c < 0x800) {
        put(0xC0 | (c >> 6));
        put(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        put(0xE0 | (c >> 12));
        put(0x80 | ((c >> 6) & 0x3F));
        put(0x80 | (c & 0x3F));
    } else {
        put(0xF0 | (c >> 18));
        put(0x80 | ((c >> 12) & 0x3F));
        put(0x80 | ((c >> 6) & 0x3F));
        put(0x80 | (c & 0x3F));
    }
}

// Both ends are inclusive.
bool in(char32_t c, char32_t first, char32_t last) { return c >= first && c <= last; }

// Upper-case letters in these blocks alternate with their lower-case partner, the upper one at an even (or odd)
// code point.
bool is_paired_upper(char32_t c, char32_t first, char32_t last, bool upper_is_even) {
    return in(c, first, last) && ((c % 2 == 0) == upper_is_even);
}

char32_t lowercase_code_point(char32_t c) {
    // 0xD7 is the multiplication sign, which sits among the capitals but has no lower-case form.
    if (in(c, U'A', U'Z') || (in(c, 0xC0, 0xDE) && c != 0xD7))
        return c + 0x20;
    // Must come before the paired blocks: 0x130 is even and lies within 0x100 to 0x137, so it
    // would otherwise become 0x131, the dotless i.
    if (c == 0x130)
        return U'i';
    if (c == 0x178)
        return 0xFF;
    // The parity flips between blocks: 0x100 pairs with 0x101, but 0x139 pairs with 0x13A. The
    // ranges leave out 0x138, 0x149 and 0x178, which break the alternation.
    if (is_paired_upper(c, 0x100, 0x137, true) || is_paired_upper(c, 0x139, 0x148, false) ||
        is_paired_upper(c, 0x14A, 0x177, true) || is_paired_upper(c, 0x179, 0x17E, false))
        return c + 1;
    if (c == 0x386)
        return 0x3AC;
    if (in(c, 0x388, 0x38A))
        return c + 37;
    if (c == 0x38C)
        return 0x3CC;
    if (in(c, 0x38E, 0x38F))
        return c + 63;
    // The gap at 0x3A2 is an unassigned code point.
    if (in(c, 0x391, 0x3A1) || in(c, 0x3A3, 0x3AB))
        return c + 0x20;
    if (in(c, 0x400, 0x40F))
        return c + 0x50;
    if (in(c, 0x410, 0x42F))
        return c + 0x20;
    if (c == 0x4C0)
        return 0x4CF;
    if (is_paired_upper(c, 0x460, 0x481, true) || is_paired_upper(c, 0x48A, 0x4BF, true) ||
        is_paired_upper(c, 0x4C1, 0x4CE, false) || is_paired_upper(c, 0x4D0, 0x52F, true))
        return c + 1;
    if (in(c, 0x531, 0x556))
        return c + 0x30;
    if (in(c, 0x10A0, 0x10C5))
        return c + 0x1C60;
    if (c == 0x1E9E)
        return 0xDF;
    if (is_paired_upper(c, 0x1E00, 0x1E95, true) || is_paired_upper(c, 0x1EA0, 0x1EFF, true))
        return c + 1;
    // The Kelvin sign, and below it the Angstrom sign, fold to the ordinary letters k and å.
    if (c == 0x212A)
        return U'k';
    if (c == 0x212B)
        return 0xE5;
    if (in(c, 0xFF21, 0xFF3A))
        return c + 0x20;
    return c;
}

// Lower-case key words: the key table, then the navigation and function keys of PC keyboards.
constexpr std::array<std::pair<std::string_view, NamedKey>, 29> kNamedKeys{{
    {"return", NamedKey::Return},
    {"enter", NamedKey::Return},
    {"tab", NamedKey::Tab},
    {"space", NamedKey::Space},
    {"delete", NamedKey::BackSpace},
    {"backspace", NamedKey::BackSpace},
    {"escape", NamedKey::Escape},
    {"esc", NamedKey::Escape},
    {"left", NamedKey::Left},
    {"right", NamedKey::Right},
    {"down", NamedKey::Down},
    {"up", NamedKey::Up},
    {"home", NamedKey::Home},
    {"end", NamedKey::End},
    {"pageup", NamedKey::PageUp},
    {"pagedown", NamedKey::PageDown},
    {"insert", NamedKey::Insert},
    {"f1", NamedKey::F1},
    {"f2", NamedKey::F2},
    {"f3", NamedKey::F3},
    {"f4", NamedKey::F4},
    {"f5", NamedKey::F5},
    {"f6", NamedKey::F6},
    {"f7", NamedKey::F7},
    {"f8", NamedKey::F8},
    {"f9", NamedKey::F9},
    {"f10", NamedKey::F10},
    {"f11", NamedKey::F11},
    {"f12", NamedKey::F12},
}};

// Sets the flag a modifier word names; false when the token is no modifier.
bool apply_modifier(std::string_view token, ShortcutModifiers& modifiers) {
    // Repeated or synonymous words set the same flag again, so "Ctrl+Control+T" equals "Ctrl+T".
    if (token == "cmd" || token == "command" || token == "meta" || token == "win")
        modifiers.command = true;
    else if (token == "ctrl" || token == "control")
        modifiers.control = true;
    else if (token == "alt" || token == "option")
        modifiers.option = true;
    else if (token == "shift")
        modifiers.shift = true;
    else
        return false;
    return true;
}

std::optional<char32_t> single_character(std::string_view text) {
    if (text.empty())
        return std::nullopt;
    auto decoded = decode_utf8_at(text, 0);
    // The first code point must span the whole text. An "e" followed by a combining accent is two
    // code points and is refused, although it looks like one character.
    if (!decoded || decoded->length != text.size())
        return std::nullopt;
    return decoded->code_point;
}

}  // namespace

std::string unicode_lowercase(std::string_view text) {
    std::string result;
    // No mapping needs more bytes than its source, and some need fewer (the Kelvin sign goes from
    // three to one), so the input size is enough.
    result.reserve(text.size());
    std::size_t index = 0;
    while (index < text.size()) {
        auto decoded = decode_utf8_at(text, index);
        if (!decoded) {
            // A malformed byte is copied and skipped alone, so decoding resumes at the next byte
            // and the loop always advances.
            result.push_back(text[index]);
            ++index;
            continue;
        }
        append_utf8(result, lowercase_code_point(decoded->code_point));
        // Advances by the length read, which can differ from the length written.
        index += decoded->length;
    }
    return result;
}

Result<Shortcut> parse_shortcut(std::string_view text) {
    if (trim_white_space(text).empty())
        return make_error("Shortcut is empty");

    ShortcutModifiers modifiers;
    std::optional<std::string> key;
    std::size_t start = 0;
    while (true) {
        std::size_t plus = text.find('+', start);
        std::string_view raw =
            text.substr(start, plus == std::string_view::npos ? std::string_view::npos : plus - start);
        std::string token = unicode_lowercase(trim_white_space(raw));
        // Empty tokens are skipped, so a plus sign can never be the key: "Ctrl++" splits into
        // "ctrl" and two empty tokens and ends without a key. Modifiers may also follow the key,
        // as in "T+Ctrl".
        if (!token.empty() && !apply_modifier(token, modifiers))
            key = std::move(token);
        if (plus == std::string_view::npos)
            break;
        // After a trailing plus this equals the text's size, where `substr` still returns an empty
        // view instead of throwing.
        start = plus + 1;
    }
    if (!key)
        return make_error("Shortcut must include a key");

    for (const auto& [name, named_key] : kNamedKeys) {
        if (*key == name)
            return Shortcut{modifiers, named_key};
    }
    if (auto character = single_character(*key))
        return Shortcut{modifiers, *character};
    // The message carries the normalized token, so "Ctrl+Foo" is reported with "foo".
    return make_error("Unsupported macOS shortcut key: " + *key);
}

}  // namespace vortixa::actions
