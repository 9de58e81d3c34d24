/*
 * Runs normalize_shortcut over a table in which each text expects either a canonical form or one
 * exact error message. Canonical text lists modifiers as Cmd, Ctrl, Option, Shift and puts the key
 * last, whatever the input order, case or alias.
 */
#include "tool_shortcuts/normalize_shortcut.h"

#include <gtest/gtest.h>

namespace vortixa::tool_shortcuts {
namespace {

// Exactly one of canonical and error is set in each row, and canonical decides which branch of the
// loop runs.
struct ShortcutCase {
    const char* input;
    const char* canonical;  // null when an error is expected
    const char* error;
};

TEST(NormalizeShortcut, GrammarTable) {
    // Repeated modifiers merge, so cmd+command+1 becomes Cmd+1. The error rows also fix which
    // complaint wins: F1 alone is an unsupported key, not a missing modifier, while Cmd+A+F1 fails
    // for having two keys before F1 is judged.
    const ShortcutCase cases[] = {
        {"shift + cmd + a", "Cmd+Shift+A", nullptr},
        {"CONTROL+alt+Return", "Ctrl+Option+Enter", nullptr},
        {"cmd+esc", "Cmd+Escape", nullptr},
        {"cmd+command+1", "Cmd+1", nullptr},
        {"meta+option+ctrl+shift+space", "Cmd+Ctrl+Option+Shift+Space", nullptr},
        {"Ctrl+Up", "Ctrl+Up", nullptr},
        {"ctrl+TAB", "Ctrl+Tab", nullptr},
        {"shift+backspace", "Shift+Backspace", nullptr},
        {"shift+Delete", "Shift+Delete", nullptr},
        {"a+cmd", "Cmd+A", nullptr},
        {"\t cmd \n+\u00a0x", "Cmd+X", nullptr},  // Unicode white space is trimmed
        {"A", nullptr, "Shortcut must include a modifier"},
        {"Cmd+Shift", nullptr, "Shortcut must contain a non-modifier key"},
        {"Cmd+A+B", nullptr, "Shortcut must contain one supported key"},
        {"Cmd++", nullptr, "Shortcut must contain one supported key"},
        {"", nullptr, "Shortcut must contain one supported key"},
        {"Cmd+ ", nullptr, "Shortcut must contain one supported key"},
        {"Cmd+F1", nullptr, "Shortcut contains an unsupported key"},
        {"Cmd+[", nullptr, "Shortcut contains an unsupported key"},
        {"Win+A", nullptr, "Shortcut contains an unsupported key"},
        {"Cmd+\xc3\xa9", nullptr, "Shortcut contains an unsupported key"},
        {"Cmd+A+F1", nullptr, "Shortcut must contain one supported key"},
        {"F1", nullptr, "Shortcut contains an unsupported key"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        auto result = normalize_shortcut(c.input);
        if (c.canonical) {
            ASSERT_TRUE(result) << result.error().message;
            EXPECT_EQ(*result, c.canonical);
            // The canonical text reads back as itself.
            auto again = normalize_shortcut(*result);
            ASSERT_TRUE(again);
            EXPECT_EQ(*again, *result);
        } else {
            // The streamed value is read only when the assertion fails, which is when a result
            // exists.
            ASSERT_FALSE(result) << *result;
            EXPECT_EQ(result.error().message, c.error);
        }
    }
}

}  // namespace
}  // namespace vortixa::tool_shortcuts
