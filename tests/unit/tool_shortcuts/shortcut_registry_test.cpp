/*
 * Drives ShortcutRegistry against a fake registrar and compares the shortcut it reports with what
 * the fake holds and the calls it received. A swap registers the new shortcut before releasing the
 * old one, so a failed step can leave the old one in place.
 */
#include "tool_shortcuts/shortcut_registry.h"

#include "support/fake_shortcut_registrar.h"

#include <gtest/gtest.h>

namespace vortixa::tool_shortcuts {
namespace {

using Calls = std::vector<std::string>;

class ShortcutRegistryTest : public ::testing::Test {
protected:
    // The registrar is handed over to the registry, so the tests keep this shared state to inspect
    // it and to set refusals. It must be declared before registry, whose initialiser uses it.
    std::shared_ptr<testing::FakeShortcutRegistrar::State> facility =
        std::make_shared<testing::FakeShortcutRegistrar::State>();
    ShortcutRegistry registry{std::make_unique<testing::FakeShortcutRegistrar>(facility)};
};

TEST_F(ShortcutRegistryTest, RegistersCanonicalTextAndSwapsToANewShortcut) {
    ASSERT_TRUE(registry.replace("shift+cmd+k"));
    EXPECT_EQ(registry.current(), "Cmd+Shift+K");
    ASSERT_TRUE(registry.replace("ctrl+space"));
    EXPECT_EQ(registry.current(), "Ctrl+Space");
    EXPECT_EQ(facility->registered, std::set<std::string>{"Ctrl+Space"});
    EXPECT_EQ(facility->calls, (Calls{"register Cmd+Shift+K", "register Ctrl+Space", "unregister Cmd+Shift+K"}));
}

TEST_F(ShortcutRegistryTest, SameShortcutAgainDoesNotTouchTheFacility) {
    ASSERT_TRUE(registry.replace("Cmd+K"));
    // The comparison works on canonical text: command + k becomes Cmd+K, which is already current,
    // so no second call is made.
    ASSERT_TRUE(registry.replace("command + k"));
    EXPECT_EQ(facility->calls, Calls{"register Cmd+K"});
}

TEST_F(ShortcutRegistryTest, NoneWhenNothingIsRegisteredSucceedsQuietly) {
    ASSERT_TRUE(registry.replace(std::nullopt));
    EXPECT_TRUE(facility->calls.empty());
}

TEST_F(ShortcutRegistryTest, NoneUnregistersTheCurrentShortcutOrKeepsItOnFailure) {
    ASSERT_TRUE(registry.replace("Cmd+K"));
    facility->refuse_unregister = {"Cmd+K"};
    auto refused = registry.replace(std::nullopt);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message, "facility refused to unregister Cmd+K");
    // The fake still holds the shortcut after refusing, so the registry must keep reporting it.
    // Clearing the refusal below lets the same request succeed.
    EXPECT_EQ(registry.current(), "Cmd+K");

    facility->refuse_unregister.clear();
    ASSERT_TRUE(registry.replace(std::nullopt));
    EXPECT_EQ(registry.current(), std::nullopt);
    EXPECT_TRUE(facility->registered.empty());
}

TEST_F(ShortcutRegistryTest, InvalidTextOrRefusedRegistrationKeepsThePreviousShortcut) {
    ASSERT_TRUE(registry.replace("Cmd+K"));
    // This text fails in normalisation, whereas Cmd+J below is valid and fails at the registrar.
    // Both leave Cmd+K current.
    auto invalid = registry.replace("Cmd+F1");
    ASSERT_FALSE(invalid);
    EXPECT_EQ(invalid.error().message, "Shortcut contains an unsupported key");

    facility->refuse_register = {"Cmd+J"};
    auto refused = registry.replace("Cmd+J");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message, "facility refused to register Cmd+J");
    EXPECT_EQ(registry.current(), "Cmd+K");
    EXPECT_EQ(facility->registered, std::set<std::string>{"Cmd+K"});
}

TEST_F(ShortcutRegistryTest, FailedReleaseOfTheOldShortcutRollsTheNewOneBack) {
    ASSERT_TRUE(registry.replace("Cmd+K"));
    facility->refuse_unregister = {"Cmd+K"};
    // Cmd+J is registered first, then releasing Cmd+K is refused, so Cmd+J has to be taken back.
    // The caller gets the error from the refused release, and only Cmd+K stays registered.
    auto result = registry.replace("Cmd+J");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message, "facility refused to unregister Cmd+K");
    EXPECT_EQ(registry.current(), "Cmd+K");
    EXPECT_EQ(facility->registered, std::set<std::string>{"Cmd+K"});
}

}  // namespace
}  // namespace vortixa::tool_shortcuts
