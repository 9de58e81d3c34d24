// The commands the desktop program registers against the one list of commands that the pages, their tests' stub
// and this test read (pages/src/runtime/commands.json), so that a page can never call a command the program lacks.
#include "linux/app/page_commands.h"

#include "support/fake_action_services.h"
#include "support/fake_application_services.h"
#include "support/fake_config_saver.h"
#include "support/fake_desktop.h"
#include "support/fake_displays.h"
#include "support/fake_overlay_services.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>

#ifndef VORTIXA_PAGE_COMMANDS
#error "VORTIXA_PAGE_COMMANDS must name the pages' list of commands"
#endif

namespace vortixa::linux_app {
namespace {

using json::Json;

// Registered by the `tools` branch (scratchpad window and screen corners); remove this list when it is merged.
const std::set<std::string> kRegisteredByToolsBranch = {"open_scratchpad", "commit_scratchpad", "save_screen_corners"};

// Returns the object under "commands", which maps each command's name to an entry whose "args"
// lists its argument keys. A parse error is thrown and not returned, so the calling test fails
// with the path and the reason and does not go on with an empty list.
Json page_commands() {
    std::ifstream file(VORTIXA_PAGE_COMMANDS);
    auto parsed = json::parse_strict(std::string(std::istreambuf_iterator<char>(file), {}));
    if (!parsed)
        throw std::runtime_error(std::string(VORTIXA_PAGE_COMMANDS) + ": " + parsed.error().message);
    return parsed->at("commands");
}

// Registers the commands afresh for each test, on fakes. The tests run no command; they only
// compare names and argument keys with the list.
class PageCommandsTest : public ::testing::Test {
protected:
    PageCommandsTest() {
        // The constructor's body runs after all members are built, so those declared further down
        // can be used here. Autostart is given as an error: its commands must be registered even
        // where the service is unavailable.
        register_page_commands(
            registry, PageCommandServices{commands::CommandServices{state, events, main_thread, tray, windows}, overlay,
                                          nullptr, make_error("no autostart in this test"),
                                          std::make_shared<const actions::ActionServices>(action_facilities.services()),
                                          std::make_shared<platform::ApplicationCatalog>(
                                              std::make_shared<testing::FakeDesktopEntries>()),
                                          std::make_shared<testing::FakePickers>(), input_access, DesktopControls{}});
    }

    /// The permission commands only pass the backend's answer on.
    class GrantedInputAccess final : public linux_backend::InputAccess {
    public:
        bool granted() const override { return true; }
        void request() override {}
    };
    GrantedInputAccess input_access;

    testing::FakeConfigStore store;
    // Members are built in the order they are declared, so the store must stand before the state
    // that takes its saver.
    std::shared_ptr<shell::AppState> state =
        std::make_shared<shell::AppState>(config::AppConfig{}, std::nullopt, store.saver());
    std::shared_ptr<testing::FakeEventBus> events = std::make_shared<testing::FakeEventBus>();
    std::shared_ptr<testing::FakeMainThread> main_thread = std::make_shared<testing::FakeMainThread>();
    std::shared_ptr<testing::FakeTrayMenu> tray = std::make_shared<testing::FakeTrayMenu>();
    std::shared_ptr<testing::FakeDesktopWindows> windows = std::make_shared<testing::FakeDesktopWindows>();
    overlay::testing::QueuedMainThread overlay_main_thread;
    overlay::testing::ManualDelayedJobs delayed_jobs;
    overlay::testing::RecordingEventBus overlay_events;
    testing::FakeDisplays displays;
    overlay::testing::FakeOverlayWindow overlay_window;
    overlay::testing::FakeToolbar toolbar;
    // Built from the six fakes above it, which therefore have to be declared first.
    overlay::OverlayController overlay{
        {overlay_main_thread, delayed_jobs, overlay_events, displays, overlay_window, toolbar}};
    testing::FakeActionServices action_facilities;
    commands::CommandRegistry registry;
};

TEST_F(PageCommandsTest, EveryListedCommandIsRegisteredWithItsArgumentKeys) {
    const Json listed = page_commands();
    // With an empty list the loop below would check nothing and the test would pass.
    ASSERT_GT(listed.size(), 0u);
    for (const auto& [name, command] : listed.items()) {
        SCOPED_TRACE(name);
        // An exempt name must really be absent. Once the command is registered here this fails, so
        // an exemption cannot outlive its need and hide wrong argument keys.
        if (kRegisteredByToolsBranch.contains(name)) {
            EXPECT_FALSE(registry.contains(name)) << "now registered here: take it out of kRegisteredByToolsBranch";
            continue;
        }
        // Ends the test at a missing command, before its argument keys are asked for.
        ASSERT_TRUE(registry.contains(name)) << "a page calls " << name << ", which the program does not register";
        EXPECT_EQ(Json(registry.argument_keys(name)), command.at("args"));
    }
}

// The other direction: a command that is registered but not listed fails here. Each missing name
// is reported in the same run, as EXPECT does not stop the loop.
TEST_F(PageCommandsTest, EveryRegisteredCommandIsListed) {
    const Json listed = page_commands();
    for (const auto& name : registry.names())
        EXPECT_TRUE(listed.contains(name)) << name << " is registered but missing from " << VORTIXA_PAGE_COMMANDS;
}

}  // namespace
}  // namespace vortixa::linux_app
