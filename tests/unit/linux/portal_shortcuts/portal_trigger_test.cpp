/*
 * Runs portal_trigger over a table of shortcut strings and compares the trigger text it returns.
 * Cmd turns into LOGO, Option into ALT, and a letter key goes to lower case, so Option+7 gives
 * ALT+7.
 */
#include "linux/portal_shortcuts/portal_trigger.h"

#include <gtest/gtest.h>

namespace vortixa::portal_shortcuts {
namespace {

TEST(PortalTrigger, NamesCanonicalShortcutsInTheXdgShortcutFormat) {
    struct Case {
        const char* canonical;
        // Holds nullopt where the string must be refused; an empty trigger text would not pass for
        // a refusal.
        std::optional<std::string> trigger;
    };
    const Case cases[] = {
        {"Ctrl+Shift+Space", "CTRL+SHIFT+space"},
        {"Cmd+Ctrl+Option+Shift+A", "LOGO+CTRL+ALT+SHIFT+a"},
        {"Option+7", "ALT+7"},
        {"Cmd+Enter", "LOGO+Return"},
        {"Ctrl+Backspace", "CTRL+BackSpace"},
        {"Ctrl+Delete", "CTRL+Delete"},
        {"Shift+Up", "SHIFT+Up"},
        {"Ctrl+Escape", "CTRL+Escape"},
        {"Ctrl+a", std::nullopt},   // not canonical: letters are upper case
        {"Super+A", std::nullopt},  // not canonical: Cmd names Super
        {"Ctrl+F5", std::nullopt},  // no such tool key
        {"Ctrl+", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.canonical);
        EXPECT_EQ(portal_trigger(c.canonical), c.trigger);
    }
}

}  // namespace
}  // namespace vortixa::portal_shortcuts
