/*
 * Drives execute_action_command through a CommandRegistry whose services lead to a recording fake.
 * A failing action still gives a successful answer, with "ok":false and the message inside,
 * whereas an argument that does not describe an action makes the invocation itself fail.
 */
#include "commands/action_commands.h"

#include "support/fake_action_services.h"

#include <gtest/gtest.h>

#include <memory>

namespace vortixa::commands {
namespace {

using actions::ActionServices;
using testing::FakeActionServices;

// The registry keeps the services; the fake behind them lives as long as they do.
std::shared_ptr<const ActionServices> owning(std::shared_ptr<FakeActionServices> fake) {
    struct Holder {
        std::shared_ptr<FakeActionServices> fake;
        ActionServices services;
    };
    auto holder = std::make_shared<Holder>(Holder{fake, fake->services()});
    // Points at the services member while owning the whole Holder, so whoever keeps this pointer
    // keeps the fake too.
    return {holder, &holder->services};
}

TEST(ExecuteActionCommand, AnswersTheResultRecordAndKeepsFailuresInside) {
    auto fake = std::make_shared<FakeActionServices>();
    CommandRegistry registry;
    register_action_commands(registry, owning(fake));

    // Preparing and running are separate steps, which lets the test read the thread class before
    // the action runs.
    auto prepared =
        registry.prepare("execute_action_command", {{"action", {{"type", "runShellCommand"}, {"command", "true"}}}});
    ASSERT_TRUE(prepared.has_value()) << prepared.error().message;
    EXPECT_EQ(prepared->thread, ThreadClass::Blocking);
    auto answer = prepared->run();
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->dump(), R"({"ok":true,"message":"Action executed."})");

    auto invalid =
        registry.invoke("execute_action_command", {{"action", {{"type", "sendShortcut"}, {"shortcut", "F13"}}}});
    ASSERT_TRUE(invalid.has_value());
    EXPECT_EQ(invalid->dump(), R"({"ok":false,"message":"Unsupported macOS shortcut key: f13"})");

    // Takes effect for the registered command at once, because its services refer to this fake.
    fake->fail_with("Launcher gio open /x failed with No such file or directory");
    auto failed = registry.invoke("execute_action_command", {{"action", {{"type", "openPath"}, {"path", "/x"}}}});
    ASSERT_TRUE(failed.has_value());
    EXPECT_EQ(failed->dump(), R"({"ok":false,"message":"Launcher gio open /x failed with No such file or directory"})");
    // The shell command and the failing open are counted, since the fake records a call even when
    // it reports an error. The F13 shortcut never got as far as a call.
    EXPECT_EQ(fake->calls().size(), 2u);
}

TEST(ExecuteActionCommand, RejectsAnArgumentThatIsNoAction) {
    auto fake = std::make_shared<FakeActionServices>();
    CommandRegistry registry;
    register_action_commands(registry, owning(fake));
    // The first call lacks the "action" key and the second names an unknown type.
    EXPECT_FALSE(registry.invoke("execute_action_command", json::Json::object()).has_value());
    EXPECT_FALSE(registry.invoke("execute_action_command", {{"action", {{"type", "launchRocket"}}}}).has_value());
    EXPECT_TRUE(fake->calls().empty());
}

}  // namespace
}  // namespace vortixa::commands
