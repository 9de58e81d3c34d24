#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vortixa {

struct DecodedCodePoint {
    char32_t code_point;
    std::size_t length;  ///< in bytes
};

/// Decodes the UTF-8 sequence that starts at `index` (which must be inside `text`); nullopt for a malformed or
/// truncated sequence.
std::optional<DecodedCodePoint> decode_utf8_at(std::string_view text, std::size_t index);

/// Whether `text` is well-formed UTF-8: no overlong forms, surrogates or code points beyond U+10FFFF.
bool is_valid_utf8(std::string_view text);

/// Removes leading and trailing Unicode white space (the White_Space property: ASCII space and controls
/// U+0009..U+000D, U+0085, U+00A0, U+1680, U+2000..U+200A, U+2028, U+2029, U+202F, U+205F, U+3000) from UTF-8 text.
/// Invalid UTF-8 is never treated as white space.
std::string_view trim_white_space(std::string_view text);

/// Lower-cases the ASCII letters only; every other byte is kept.
std::string ascii_lowercase(std::string_view text);

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b);

}  // namespace vortixa
