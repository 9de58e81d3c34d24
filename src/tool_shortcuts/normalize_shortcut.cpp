/*
 * Splits a shortcut at each "+", collects modifier flags and one key, and rebuilds the text from
 * them, so spelling, letter case, spacing and modifier order do not affect the result. A token is
 * looked up as a modifier first and as a key second. A bad token ends the parse at once, while a
 * missing modifier or key is noticed only after the last token.
 */
#include "tool_shortcuts/normalize_shortcut.h"

#include "common/text.h"

#include <array>
#include <optional>

namespace vortixa::tool_shortcuts {
namespace {

constexpr const char* kOneSupportedKey = "Shortcut must contain one supported key";
constexpr const char* kUnsupportedKey = "Shortcut contains an unsupported key";
constexpr const char* kNeedsModifier = "Shortcut must include a modifier";
constexpr const char* kNeedsKey = "Shortcut must contain a non-modifier key";

// Canonical modifier names in their output order.
constexpr std::array<const char*, 4> kModifierNames{"Cmd", "Ctrl", "Option", "Shift"};

struct NamedToken {
    std::string_view token;
    const char* canonical;
};

// Tokens arrive lowercased, so entries must be lowercase. Each canonical name must also appear in
// `kModifierNames`, or the lookup fails and the token is taken for a key.
constexpr std::array<NamedToken, 8> kModifierTokens{{
    {"cmd", "Cmd"},
    {"command", "Cmd"},
    {"meta", "Cmd"},
    {"ctrl", "Ctrl"},
    {"control", "Ctrl"},
    {"alt", "Option"},
    {"option", "Option"},
    {"shift", "Shift"},
}};

constexpr std::array<NamedToken, 12> kNamedKeys{{
    {"up", "Up"},
    {"down", "Down"},
    {"left", "Left"},
    {"right", "Right"},
    {"tab", "Tab"},
    {"space", "Space"},
    {"enter", "Enter"},
    {"return", "Enter"},
    {"esc", "Escape"},
    {"escape", "Escape"},
    {"delete", "Delete"},
    {"backspace", "Backspace"},
}};

// Answers the position in `kModifierNames`, which also decides the output order: "alt" maps to
// "Option" and gives 2.
std::optional<size_t> modifier_index(std::string_view token) {
    for (const auto& entry : kModifierTokens) {
        if (entry.token == token) {
            for (size_t i = 0; i < kModifierNames.size(); ++i) {
                if (std::string_view(kModifierNames[i]) == entry.canonical)
                    return i;
            }
        }
    }
    return std::nullopt;
}

std::optional<std::string> key_name(std::string_view token) {
    if (token.size() == 1) {
        const char c = token[0];
        if (c >= 'a' && c <= 'z')
            return std::string(1, static_cast<char>(c - 'a' + 'A'));
        if (c >= '0' && c <= '9')
            return std::string(1, c);
        return std::nullopt;
    }
    for (const auto& entry : kNamedKeys) {
        if (entry.token == token)
            return std::string(entry.canonical);
    }
    return std::nullopt;
}

}  // namespace

Result<std::string> normalize_shortcut(std::string_view text) {
    std::array<bool, kModifierNames.size()> modifiers{};
    std::optional<std::string> key;

    size_t start = 0;
    while (true) {
        const size_t plus = text.find('+', start);
        const std::string_view raw = text.substr(start, plus == std::string_view::npos ? text.npos : plus - start);
        const std::string token = ascii_lowercase(trim_white_space(raw));
        // Catches an empty text, a trailing "+" as in "Cmd+", and a doubled one as in "Cmd++A";
        // the plus sign itself can therefore never be the key.
        if (token.empty())
            return make_error(ErrorCode::InvalidArgument, kOneSupportedKey);
        if (const auto index = modifier_index(token)) {
            // Repeats and synonyms set the same flag, so "Cmd+Meta+A" becomes "Cmd+A".
            modifiers[*index] = true;
        } else {
            // A second key is refused before its kind is looked at ("Cmd+A+F1" names the count, not F1).
            if (key)
                return make_error(ErrorCode::InvalidArgument, kOneSupportedKey);
            key = key_name(token);
            if (!key)
                return make_error(ErrorCode::InvalidArgument, kUnsupportedKey);
        }
        if (plus == std::string_view::npos)
            break;
        start = plus + 1;
    }

    std::string canonical;
    for (size_t i = 0; i < modifiers.size(); ++i) {
        if (modifiers[i]) {
            canonical += kModifierNames[i];
            canonical += '+';
        }
    }
    // The modifier is checked before the key: "A" alone lacks a modifier, while "Cmd+Shift" gets
    // past this and fails the next check.
    if (canonical.empty())
        return make_error(ErrorCode::InvalidArgument, kNeedsModifier);
    if (!key)
        return make_error(ErrorCode::InvalidArgument, kNeedsKey);
    // The prefix already ends in "+", so "alt+ctrl+esc" joins "Ctrl+Option+" and "Escape".
    return canonical + *key;
}

}  // namespace vortixa::tool_shortcuts
