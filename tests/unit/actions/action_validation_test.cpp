/*
 * Feeds validate_action a table of action types and texts and compares the outcome with the
 * expected error message. Validation looks at the trimmed text but leaves the action itself as it
 * was, so surrounding white space may pass here and still be present later.
 */
#include "actions/action_validation.h"

#include <gtest/gtest.h>

namespace vortixa::actions {
namespace {

TEST(ActionValidation, ChecksTheTrimmedTextOfEachVariant) {
    struct Case {
        ActionType type;
        std::string text;
        std::string error;  // empty: valid
    };
    const Case cases[] = {
        {ActionType::OpenApplication, "/usr/share/applications/firefox-esr.desktop", ""},
        {ActionType::OpenApplication, "  ~/.local/share/applications/Editor.DESKTOP \n", ""},
        {ActionType::OpenApplication, "   ", "Application path is empty"},
        {ActionType::OpenApplication, "", "Application path is empty"},
        {ActionType::OpenApplication, "/usr/share/applications/firefox.desktop/",
         "Application path must end with .desktop"},
        {ActionType::OpenApplication, "/Applications/Safari.app", "Application path must end with .desktop"},
        {ActionType::OpenPath, "/home/me/notes.txt", ""},
        {ActionType::OpenPath, "\u3000\t", "File or folder path is empty"},
        {ActionType::OpenUrl, "https://example.org/a?b=c", ""},
        {ActionType::OpenUrl, "HTTP://EXAMPLE.ORG", ""},
        {ActionType::OpenUrl, "http://", ""},
        {ActionType::OpenUrl, "   https://example.org", ""},
        {ActionType::OpenUrl, "ftp://example.org", "URL must start with http:// or https://"},
        {ActionType::OpenUrl, "", "URL must start with http:// or https://"},
        {ActionType::OpenUrl, "example.org", "URL must start with http:// or https://"},
        {ActionType::SendShortcut, "Ctrl+T", ""},
        {ActionType::SendShortcut, "+++", ""},  // grammar is checked when the shortcut is sent
        {ActionType::SendShortcut, "  ", "Shortcut is empty"},
        {ActionType::RunShellCommand, "echo hi > /tmp/x", ""},
        {ActionType::RunShellCommand, "\n", "Shell command is empty"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Action action{c.type, c.text};
        auto result = validate_action(action);
        // An empty expected error selects the success check. In the other branch a wrongly
        // accepted text becomes "valid", so the mismatch is reported without asking a successful
        // result for its error.
        if (c.error.empty())
            EXPECT_TRUE(result.has_value()) << result.error().message;
        else
            EXPECT_EQ(result ? std::string("valid") : result.error().message, c.error);
        EXPECT_EQ(action.text, c.text);  // validation never changes the stored text
    }
}

}  // namespace
}  // namespace vortixa::actions
