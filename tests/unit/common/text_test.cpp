#include "common/text.h"

#include <gtest/gtest.h>

namespace vortixa {
namespace {

TEST(TrimWhiteSpace, RemovesUnicodeWhiteSpaceOnBothEndsOnly) {
    struct Case {
        std::string input;
        std::string expected;
    };
    const Case cases[] = {
        {"", ""},
        {"   ", ""},
        {" \t/usr/share/applications/a.desktop \n", "/usr/share/applications/a.desktop"},
        {"\u00A0\u3000x y\u2003\u202F", "x y"},  // no-break, ideographic, em and narrow no-break spaces
        {"\u200Bx\u200B", "\u200Bx\u200B"},      // zero-width space is not white space
        {"a\u3000b", "a\u3000b"},                // inner white space stays
        {"\xE3\x80 x", "\xE3\x80 x"},            // truncated sequence at the start is kept
        {"x \xA0", "x \xA0"},                    // a stray continuation byte is not U+00A0
        {"中文 ", "中文"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(trim_white_space(c.input), c.expected);
    }
}

TEST(Utf8, AcceptsWellFormedTextAndRefusesEveryMalformedSequence) {
    struct Case {
        std::string text;
        bool valid;
    };
    const Case cases[] = {
        {"", true},
        {"plain", true},
        {"中文 ✓ 😀", true},
        {"\xC3", false},              // truncated
        {"\x80", false},              // a continuation byte alone
        {"\xC0\xAF", false},          // overlong "/"
        {"\xED\xA0\x80", false},      // a surrogate
        {"\xF4\x90\x80\x80", false},  // beyond U+10FFFF
        {"\xFF", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(is_valid_utf8(c.text), c.valid);
    }
    const auto decoded = decode_utf8_at("a€", 1);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->code_point, U'€');
    EXPECT_EQ(decoded->length, 3u);
}

TEST(AsciiCase, ChangesOnlyAsciiLetters) {
    EXPECT_EQ(ascii_lowercase("Firefox.DESKTOP Ä"), "firefox.desktop Ä");
    EXPECT_TRUE(equals_ignoring_ascii_case("/Apps/X.desktop", "/apps/x.DESKTOP"));
    EXPECT_FALSE(equals_ignoring_ascii_case("Ä", "ä"));
    EXPECT_FALSE(equals_ignoring_ascii_case("ab", "abc"));
}

}  // namespace
}  // namespace vortixa
