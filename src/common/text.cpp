/*
 * Decodes UTF-8 one sequence at a time and builds validation and white space trimming on that
 * decoder. The decoder checks only the shape of a sequence, its lead byte and continuation bytes;
 * is_valid_utf8 adds the range checks on the decoded value. Trimming decodes forward from the
 * front, then backward from the end, and returns a view into the caller's text. The ASCII case
 * helpers work byte by byte on copies.
 */
#include "common/text.h"

#include <algorithm>
#include <cstdint>
#include <optional>

namespace vortixa {
namespace {

bool is_white_space_code_point(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Start of the code point that ends just before `end`, if the bytes there form one.
std::optional<DecodedCodePoint> decode_before(std::string_view text, std::size_t end, std::size_t& start) {
    // Steps back over at most three continuation bytes to a possible lead byte. For E3 80 80
    // (U+3000) just before `end`, back grows from 1 to 3 and start is end - 3. The caller must
    // pass an `end` above 0.
    std::size_t back = 1;
    while (back < 4 && back < end && (static_cast<std::uint8_t>(text[end - back]) & 0xC0) == 0x80)
        ++back;
    start = end - back;
    auto decoded = decode_utf8_at(text, start);
    // A sequence that stops short of `end` leaves stray bytes behind it: for 'a' followed by 0x80,
    // start lands on 'a', whose length 1 does not reach `end`.
    if (!decoded || start + decoded->length != end)
        return std::nullopt;
    return decoded;
}

}  // namespace

std::optional<DecodedCodePoint> decode_utf8_at(std::string_view text, std::size_t index) {
    auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    std::uint8_t lead = byte(index);
    std::size_t length = lead < 0x80           ? 1
                         : (lead >> 5) == 0x6  ? 2
                         : (lead >> 4) == 0xE  ? 3
                         : (lead >> 3) == 0x1E ? 4
                                               : 0;
    if (length == 0 || index + length > text.size())
        return std::nullopt;
    // The shift leaves the lead byte's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for
    // four. C2 A0 gives 0x02, then 0x02 << 6 | 0x20 = 0xA0.
    char32_t code_point = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(index + i) & 0xC0) != 0x80)
            return std::nullopt;
        code_point = (code_point << 6) | (byte(index + i) & 0x3F);
    }
    return DecodedCodePoint{code_point, length};
}

bool is_valid_utf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        auto decoded = decode_utf8_at(text, i);
        if (!decoded)
            return false;
        // Overlong forms, surrogates and code points beyond Unicode are malformed too.
        constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
        const char32_t c = decoded->code_point;
        // The table is indexed by byte length: C0 A0 decodes to 0x20, below the 0x80 that two
        // bytes require.
        if (c < kSmallest[decoded->length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            return false;
        i += decoded->length;
    }
    return true;
}

std::string_view trim_white_space(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        auto decoded = decode_utf8_at(text, begin);
        if (!decoded || !is_white_space_code_point(decoded->code_point))
            break;
        begin += decoded->length;
    }
    std::size_t end = text.size();
    while (end > begin) {
        std::size_t start = 0;
        auto decoded = decode_before(text, end, start);
        if (!decoded || start < begin || !is_white_space_code_point(decoded->code_point))
            break;
        end = start;
    }
    return text.substr(begin, end - begin);
}

std::string ascii_lowercase(std::string_view text) {
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return result;
}

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() && ascii_lowercase(a) == ascii_lowercase(b);
}

}  // namespace vortixa
