/*
 * Drives the command registry with three commands registered up front: one taking three typed
 * arguments, one taking none and one whose body fails. A call goes by name and JSON arguments
 * through invoke, or through prepare, which answers a thread class and a callable to run later.
 * The two bodies that succeed bump a shared counter, so a test can tell whether an error or a
 * prepare came before the body ran. Each test gets its own fixture, so registry and counter start
 * afresh.
 */
#include "commands/command_registry.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace vortixa::commands {
namespace {

using json::Json;

class CommandRegistryTest : public ::testing::Test {
protected:
    CommandRegistryTest() {
        // The body captures the fixture by pointer, so it may run only while the fixture lives;
        // the registry, being a member, goes away with it.
        registry.add(
            "rename", ThreadClass::Async,
            [this](const std::string& id, bool enabled, const std::optional<std::string>& note) -> Result<Json> {
                ++runs;
                return Json{{"id", id}, {"enabled", enabled}, {"note", note ? Json(*note) : Json(nullptr)}};
            },
            arg<std::string>("id"), arg<bool>("enabled"), arg<std::optional<std::string>>("note"));
        registry.add("ping", ThreadClass::Main, [this]() -> Result<Json> {
            ++runs;
            return Json("pong");
        });
        // This body leaves the counter alone, so runs says nothing about whether it ran.
        registry.add(
            "fail", ThreadClass::Blocking, [](double) -> Result<Json> { return make_error("body failed"); },
            arg<double>("value"));
    }

    std::string error_of(std::string_view name, const Json& arguments) {
        auto answer = registry.invoke(name, arguments);
        // An unexpected success is recorded here and answered as an empty string, because there is
        // no error to read in that case.
        EXPECT_FALSE(answer) << answer->dump();
        return answer ? std::string() : answer.error().message;
    }

    CommandRegistry registry;
    int runs = 0;
};

TEST_F(CommandRegistryTest, ReadsArgumentsByKeyAndAnswersTheBody) {
    // The keys come in another order than registered and with an unknown "extra", which is ignored
    // rather than refused.
    auto answer = registry.invoke("rename", Json{{"enabled", true}, {"id", "g1"}, {"extra", 1}});
    ASSERT_TRUE(answer) << answer.error().message;
    // The absent optional "note" reaches the body as nullopt and comes back as null. The outer
    // parentheses keep the commas inside the braces from splitting the macro's arguments.
    EXPECT_EQ(*answer, (Json{{"id", "g1"}, {"enabled", true}, {"note", nullptr}}));

    answer = registry.invoke("rename", Json{{"id", "g1"}, {"enabled", false}, {"note", "n"}});
    ASSERT_TRUE(answer);
    EXPECT_EQ((*answer)["note"], "n");

    // A command without arguments accepts an empty object or none at all.
    EXPECT_EQ(*registry.invoke("ping", Json::object()), "pong");
    EXPECT_EQ(*registry.invoke("ping", Json(nullptr)), "pong");
    // Two renames and two pings make 4.
    EXPECT_EQ(runs, 4);
}

TEST_F(CommandRegistryTest, ArgumentErrorsAreAnsweredBeforeTheBodyRuns) {
    struct Case {
        const char* command;
        Json arguments;
        std::string error;
    };
    // Null arguments count as an empty object, so the first key, "id", is reported missing; an
    // array or a string is refused outright, even by "ping", which reads no arguments. The empty
    // command name leaves two spaces in its message.
    const Case cases[] = {
        {"rename", Json{{"enabled", true}}, "command rename missing required key id"},
        {"rename", Json(nullptr), "command rename missing required key id"},
        {"rename", Json{{"id", "g1"}}, "command rename missing required key enabled"},
        {"rename", Json{{"id", "g1"}, {"enabled", "yes"}},
         "invalid args `enabled` for command `rename`: the value must be a boolean, found a string"},
        {"rename", Json{{"id", 5}, {"enabled", "yes"}},  // the first bad argument is reported
         "invalid args `id` for command `rename`: the value must be a string, found a number"},
        {"rename", Json{{"id", "g1"}, {"enabled", true}, {"note", Json::array()}},
         "invalid args `note` for command `rename`: the value must be a string, found a list"},
        {"rename", Json::array({"g1", true}), "command rename expects a JSON object of arguments"},
        {"ping", Json("text"), "command ping expects a JSON object of arguments"},
        {"execute_action_command", Json::object(), "command execute_action_command not found"},
        {"", Json::object(), "command  not found"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.dump());
        EXPECT_EQ(error_of(c.command, c.arguments), c.error);
    }
    EXPECT_EQ(runs, 0);
}

TEST_F(CommandRegistryTest, BodyErrorsPassThroughUnchanged) {
    EXPECT_EQ(error_of("fail", Json{{"value", 1.5}}), "body failed");
}

TEST_F(CommandRegistryTest, PrepareTellsTheThreadWithoutRunningTheBody) {
    auto prepared = registry.prepare("rename", Json{{"id", "g1"}, {"enabled", true}});
    ASSERT_TRUE(prepared);
    EXPECT_EQ(prepared->thread, ThreadClass::Async);
    EXPECT_EQ(runs, 0);
    EXPECT_TRUE(prepared->run());
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(registry.prepare("ping", Json::object())->thread, ThreadClass::Main);
    // The integer 0 is accepted for an argument declared as double.
    EXPECT_EQ(registry.prepare("fail", Json{{"value", 0}})->thread, ThreadClass::Blocking);
}

TEST_F(CommandRegistryTest, DescribesItsCommands) {
    // Names come back sorted, though "rename" was added first; argument keys keep the order in
    // which they were declared.
    EXPECT_EQ(registry.names(), (std::vector<std::string>{"fail", "ping", "rename"}));
    EXPECT_EQ(registry.argument_keys("rename"), (std::vector<std::string>{"id", "enabled", "note"}));
    EXPECT_EQ(registry.thread_class("fail"), ThreadClass::Blocking);
    EXPECT_EQ(registry.thread_class("pong"), std::nullopt);
    EXPECT_TRUE(registry.contains("ping"));
    EXPECT_FALSE(registry.contains("pong"));
    // A second registration under a taken name throws instead of replacing the first.
    EXPECT_THROW(registry.add("ping", ThreadClass::Main, []() -> Result<Json> { return Json(); }), std::logic_error);
}

}  // namespace
}  // namespace vortixa::commands
