/*
 * Drives the scratchpad and screen-corner commands through a command registry, with fakes standing
 * in for the config store, displays, clipboard and windows. The fixture registers the commands on
 * one shared application state. Tests then invoke them by name with JSON arguments and look at
 * what reached the store, the clipboard, the card titles or the set of corner windows. Corner
 * commands also need a service inside the state, which a test installs itself, so the answer given
 * without one can be tested too.
 */
#include "commands/desktop_tool_commands.h"

#include "commands/screen_corner_commands.h"
#include "config/config_json.h"
#include "support/fake_config_saver.h"
#include "support/fake_desktop.h"
#include "support/fake_scratchpad.h"
#include "support/fake_screen_corners.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace vortixa::commands {
namespace {

using json::Json;

class DesktopToolCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The state must be built before registration, which hands this pointer to the commands;
        // until this line it is null.
        state = std::make_shared<shell::AppState>(config::AppConfig{}, std::nullopt, store.saver());
        register_desktop_tool_commands(
            registry, DesktopToolServices{state, events, window, clipboard, main_thread,
                                          [this](std::string title) { huds.push_back(std::move(title)); }});
        displays.set_frames({{0, 0, 1280, 800}});
        testing::FakeCornerWindowSystem::note_reads(displays, corners, *main_thread);
    }

    // Fills the state's service slot with a service built on the shared corners record that
    // corner_windows counts. If the slot's lock is refused nothing is installed, and the test
    // shows it only through its later expectations.
    void install_corner_service() {
        if (auto slot = state->screen_corners.lock())
            **slot = screen_corners::ScreenCornersService(
                main_thread, std::make_shared<testing::FakeCornerWindowSystem>(corners, *main_thread), displays);
    }

    // Counts under the record's mutex, because the record is shared with the fake window system
    // inside the service.
    size_t corner_windows() {
        std::lock_guard lock(corners->mutex);
        return corners->on_screen.size();
    }

    Result<Json> call(std::string_view name, const Json& arguments = Json::object()) {
        return registry.invoke(name, arguments);
    }

    config::AppConfig current() { return *state->copy_config(); }

    testing::FakeConfigStore store;
    std::shared_ptr<shell::AppState> state;
    std::shared_ptr<testing::FakeEventBus> events = std::make_shared<testing::FakeEventBus>();
    std::shared_ptr<testing::FakeScratchpadHost> window = std::make_shared<testing::FakeScratchpadHost>();
    std::shared_ptr<testing::FakeClipboard> clipboard = std::make_shared<testing::FakeClipboard>();
    std::shared_ptr<testing::ThreadedMainThread> main_thread = std::make_shared<testing::ThreadedMainThread>();
    std::shared_ptr<testing::FakeCornerWindowSystem::State> corners =
        std::make_shared<testing::FakeCornerWindowSystem::State>();
    // Tests edit this list after the service is installed and expect the next command or rebuild
    // to see the change.
    testing::FakeDisplays displays;
    std::vector<std::string> huds;
    // Declared last, so it is destroyed first: the card callback registered with the commands
    // captures this fixture and writes to huds.
    CommandRegistry registry;
};

TEST_F(DesktopToolCommandsTest, RunOnTheirThreads) {
    EXPECT_EQ(registry.thread_class("open_scratchpad"), ThreadClass::Main);
    EXPECT_EQ(registry.thread_class("commit_scratchpad"), ThreadClass::Async);
    EXPECT_EQ(registry.thread_class("save_screen_corners"), ThreadClass::Blocking);
    EXPECT_EQ(registry.argument_keys("save_screen_corners"), (std::vector<std::string>{"enabled", "radius"}));
}

TEST_F(DesktopToolCommandsTest, CommittingANoteShowsTheCopiedCardInTheLanguageOnlyWhenSomethingWasCopied) {
    // The language changes after registration, so the card title below shows that it is read when
    // the command runs.
    ASSERT_TRUE(state->change_config([](config::AppConfig& c) -> Result<shell::ConfigChange> {
        c.language = config::AppLanguage::ZhTw;
        return shell::ConfigChange::Changed;
    }));
    ASSERT_TRUE(call("open_scratchpad"));
    window->current_size = Rect{0, 0, 700, 400};
    // The outer spaces must reach the clipboard unchanged, although a note made of spaces alone
    // counts as blank further down.
    EXPECT_EQ(*call("commit_scratchpad", {{"text", "  a note  "}}), Json(nullptr));
    EXPECT_EQ(clipboard->written, std::vector<std::string>{"  a note  "});
    EXPECT_EQ(store.saved().back().tools.scratchpad.width, 700) << "the window's size is remembered";
    EXPECT_EQ(huds, std::vector<std::string>{"已複製到剪貼簿"});

    ASSERT_TRUE(call("open_scratchpad"));
    ASSERT_TRUE(call("commit_scratchpad", {{"text", "   "}}));
    EXPECT_EQ(huds.size(), 1u) << "a blank note copies nothing and shows no card";
    EXPECT_FALSE(window->visible);
}

TEST_F(DesktopToolCommandsTest, SavingCornersAppliesThemThenStoresTheClampedValues) {
    install_corner_service();
    // A radius of 100 is cut to 64.0, and that value must appear both in the reply and in the
    // store.
    auto saved = call("save_screen_corners", {{"enabled", true}, {"radius", 100}});
    ASSERT_TRUE(saved) << saved.error().message;
    EXPECT_EQ((*saved)["tools"]["screenCorners"], (Json{{"enabled", true}, {"radius", 64.0}}));
    EXPECT_EQ(store.saved().back().tools.screen_corners, (config::ScreenCornersConfig{true, 64.0}));
    EXPECT_EQ(corner_windows(), 1u);

    // At the lower end -5 becomes 0.0, and turning the corners off closes the window opened above.
    ASSERT_TRUE(call("save_screen_corners", {{"enabled", false}, {"radius", -5}}));
    EXPECT_EQ(current().tools.screen_corners, (config::ScreenCornersConfig{false, 0.0}));
    EXPECT_EQ(corner_windows(), 0u);
}

TEST_F(DesktopToolCommandsTest, AFailedSaveBringsThePreviousCornersBackAndAFailedApplyChangesNothing) {
    install_corner_service();
    ASSERT_TRUE(call("save_screen_corners", {{"enabled", true}, {"radius", 20}}));

    // The failure lasts until it is cleared with nullopt, so every save in between is refused.
    store.fail_with("disk full");
    auto saved = call("save_screen_corners", {{"enabled", false}, {"radius", 20}});
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().message, "disk full");
    EXPECT_EQ(corner_windows(), 1u) << "the file still says on, so the corners stay";
    EXPECT_FALSE(current().tools.screen_corners.enabled) << "memory keeps the change, as every save command does";

    store.fail_with(std::nullopt);
    // Saving again brings memory back to on with radius 20, the state that the failed apply below
    // must leave untouched.
    ASSERT_TRUE(call("save_screen_corners", {{"enabled", true}, {"radius", 20}}));
    // With no display the apply step fails before the configuration changes, so the radius stays
    // 20 and never becomes 40.
    displays.list.clear();
    saved = call("save_screen_corners", {{"enabled", true}, {"radius", 40}});
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().message, "No displays are available");
    EXPECT_EQ(current().tools.screen_corners, (config::ScreenCornersConfig{true, 20.0}));
}

TEST_F(DesktopToolCommandsTest, SavingCornersBeforeSetupOrWithADamagedLockAnswersWhy) {
    auto saved = call("save_screen_corners", {{"enabled", true}, {"radius", 18}});
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().message, kScreenCornersUnavailable);

    install_corner_service();
    // An exception thrown inside the change callback leaves the configuration lock poisoned. The
    // service is already installed by then, so the second save fails for the lock and not for the
    // missing service.
    try {
        (void)state->change_config(
            [](config::AppConfig&) -> Result<shell::ConfigChange> { throw std::runtime_error("boom"); });
    } catch (const std::runtime_error&) {
    }
    saved = call("save_screen_corners", {{"enabled", true}, {"radius", 18}});
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().message, "poisoned lock: another task failed inside");
    EXPECT_EQ(corner_windows(), 0u);
}

TEST_F(DesktopToolCommandsTest, RestoreAndRebuildFollowTheConfiguration) {
    install_corner_service();
    restore_screen_corners(*state);
    EXPECT_EQ(corner_windows(), 0u) << "off by default";

    // Changing the configuration directly opens no window; restore_screen_corners has to read the
    // new value and apply it.
    ASSERT_TRUE(state->change_config([](config::AppConfig& c) -> Result<shell::ConfigChange> {
        c.tools.screen_corners = {true, 24.0};
        return shell::ConfigChange::Changed;
    }));
    restore_screen_corners(*state);
    EXPECT_EQ(corner_windows(), 1u);

    // The second display starts where the first ends, at x = 1280, and rebuilding gives one window
    // for each of the two.
    displays.list.push_back({{1280, 0, 1280, 800}});
    rebuild_screen_corners(*state);
    EXPECT_EQ(corner_windows(), 2u);
}

}  // namespace
}  // namespace vortixa::commands
