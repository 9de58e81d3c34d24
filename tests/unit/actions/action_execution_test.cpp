/*
 * Runs execute_action against a fake that records the calls it receives. The tests hand over an
 * Action with the fake's services, then look at the returned outcome and at the recorded calls.
 * Invalid actions must leave the call list empty, and an error set with fail_with must come back
 * word for word. The last test covers the JSON record made from such an outcome.
 */
#include "actions/action_execution.h"
#include "actions/action_command_result.h"

#include "support/fake_action_services.h"

#include <gtest/gtest.h>

namespace vortixa::actions {
namespace {

using testing::FakeActionServices;
using Call = FakeActionServices::Call;

// A Call holds the facility's name, its text and an optional shortcut. For a shortcut action the
// text is empty and the parsed keys carry the content: "Ctrl+T" becomes the control flag, second
// of the four, plus the lower-case character t.
TEST(ActionExecution, RunsEachKindThroughItsFacilityWithTheStoredText) {
    struct Case {
        Action action;
        Call call;
    };
    const Case cases[] = {
        {{ActionType::OpenApplication, "/usr/share/applications/firefox.desktop"},
         {"launch", "/usr/share/applications/firefox.desktop", std::nullopt}},
        // Paths and commands reach their facility untrimmed, exactly as stored.
        {{ActionType::OpenPath, " /tmp/notes dir "}, {"open-path", " /tmp/notes dir ", std::nullopt}},
        // A leading "~/" is the home folder, for applications and paths alike.
        {{ActionType::OpenPath, "~/notes dir/a.txt"}, {"open-path", "/home/tester/notes dir/a.txt", std::nullopt}},
        {{ActionType::OpenPath, "~"}, {"open-path", "/home/tester", std::nullopt}},
        {{ActionType::OpenApplication, "~/.local/share/applications/editor.desktop"},
         {"launch", "/home/tester/.local/share/applications/editor.desktop", std::nullopt}},
        {{ActionType::RunShellCommand, " echo 'a b' > \"$HOME/x\" "},
         {"shell", " echo 'a b' > \"$HOME/x\" ", std::nullopt}},
        // A web address is opened without the white space around it that validation tolerates.
        {{ActionType::OpenUrl, "  HTTPS://Example.com/a?b=c#d\n"},
         {"open-url", "HTTPS://Example.com/a?b=c#d", std::nullopt}},
        {{ActionType::SendShortcut, "Ctrl+T"}, {"keys", "", Shortcut{{false, true, false, false}, U't'}}},
        {{ActionType::SendShortcut, "alt+left"}, {"keys", "", Shortcut{{false, false, true, false}, NamedKey::Left}}},
        {{ActionType::SendShortcut, "Ctrl+PageDown"},
         {"keys", "", Shortcut{{false, true, false, false}, NamedKey::PageDown}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action.text);
        // A new fake per case keeps earlier calls out of the comparison below, which demands
        // exactly one call.
        FakeActionServices fake;
        auto outcome = execute_action(c.action, fake.services());
        ASSERT_TRUE(outcome.has_value()) << outcome.error().message;
        EXPECT_EQ(fake.calls(), std::vector<Call>{c.call});
    }
}

// Messages from two stages meet here. A blank shortcut already fails validation, while "Cmd+Shift"
// and "F13" are not blank and fail only when the shortcut is parsed. In both stages the failure
// has to come before a facility is called.
TEST(ActionExecution, FailsBeforeTouchingAnythingWhenTheActionIsInvalid) {
    const std::pair<Action, std::string> cases[] = {
        {{ActionType::OpenApplication, "  "}, "Application path is empty"},
        {{ActionType::OpenApplication, "/usr/bin/firefox"}, "Application path must end with .desktop"},
        {{ActionType::OpenPath, ""}, "File or folder path is empty"},
        {{ActionType::OpenUrl, "ftp://example.com"}, "URL must start with http:// or https://"},
        {{ActionType::SendShortcut, " "}, "Shortcut is empty"},
        {{ActionType::SendShortcut, "Cmd+Shift"}, "Shortcut must include a key"},
        {{ActionType::SendShortcut, "F13"}, "Unsupported macOS shortcut key: f13"},
        {{ActionType::RunShellCommand, "\t"}, "Shell command is empty"},
    };
    for (const auto& [action, message] : cases) {
        SCOPED_TRACE(action.text);
        FakeActionServices fake;
        auto outcome = execute_action(action, fake.services());
        ASSERT_FALSE(outcome.has_value());
        EXPECT_EQ(outcome.error().message, message);
        EXPECT_TRUE(fake.calls().empty());
    }
}

TEST(ActionExecution, RefusesAnAddressThatIsNoWebUrlWithTheLauncherMessage) {
    FakeActionServices fake;
    auto outcome = execute_action({ActionType::OpenUrl, "http://"}, fake.services());
    ASSERT_FALSE(outcome.has_value());
    EXPECT_EQ(outcome.error().message,
              "Launcher fake-open http:// failed with an address that is not a valid http or https URL");
    EXPECT_TRUE(fake.calls().empty());
}

TEST(ActionExecution, PassesFacilityFailuresOnUnchanged) {
    FakeActionServices fake;
    fake.fail_with("Launcher gio open /nope failed with No such file or directory");
    auto outcome = execute_action({ActionType::OpenPath, "/nope"}, fake.services());
    ASSERT_FALSE(outcome.has_value());
    EXPECT_EQ(outcome.error().message, "Launcher gio open /nope failed with No such file or directory");
}

// The dumped strings are compared, so "ok" has to stay ahead of "message". An empty initializer
// stands for success and gets the fixed text, while an error supplies its own message.
TEST(ActionCommandResult, ReportsSuccessAndFailureInOrderedJson) {
    EXPECT_EQ(to_json(action_command_result({})).dump(), R"({"ok":true,"message":"Action executed."})");
    EXPECT_EQ(to_json(action_command_result(make_error("Shortcut is empty"))).dump(),
              R"({"ok":false,"message":"Shortcut is empty"})");
}

}  // namespace
}  // namespace vortixa::actions
