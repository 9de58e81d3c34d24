/*
 * Drives AppState through change_config, then reads the outcome back from the returned answer, the
 * saves recorded by the fake store, and the published input snapshot. The fixture builds a new
 * store and state for each test, so save counts start at zero. A successful change must look the
 * same in all three places, while refused, unchanged and failing ones differ in what they leave
 * behind. Two tests use real threads, one to read while a change is in progress and one to make
 * changes compete.
 */
#include "shell/app_state.h"

#include "support/fake_config_saver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace vortixa::shell {
namespace {

using config::AppConfig;
using config::ModifierKey;

class AppStateTest : public ::testing::Test {
protected:
    // Declared before state, because members are initialised in order and state's initialiser
    // calls store.saver().
    testing::FakeConfigStore store;
    AppState state{AppConfig{}, std::nullopt, store.saver()};

    // The exception leaves change_config from inside the callback, which puts the config lock in
    // the state where later calls answer kPoisonedLockMessage. It is caught here so that the
    // calling test can go on and look at that state.
    void damage_config_lock() {
        try {
            (void)state.change_config([](AppConfig&) -> Result<ConfigChange> { throw std::runtime_error("boom"); });
        } catch (const std::runtime_error&) {
        }
    }
};

TEST_F(AppStateTest, ChangeIsSavedPublishedAndAnsweredWhole) {
    auto answer = state.change_config([](AppConfig& config) -> Result<ConfigChange> {
        config.trigger.mouse_button = "middle";
        config.input_control.excluded_application_paths = {"/usr/share/applications/a.desktop"};
        return ConfigChange::Changed;
    });
    ASSERT_TRUE(answer) << answer.error().message;
    EXPECT_EQ(answer->trigger.mouse_button, "middle");
    EXPECT_EQ(answer->tools, config::ToolsConfig{});  // parts the change did not touch are answered too

    // An ASSERT, because saved().back() below needs at least one recorded save.
    ASSERT_EQ(store.save_count(), 1u);
    EXPECT_EQ(store.saved().back(), *answer);
    EXPECT_EQ(*state.input_snapshot(), input::InputSnapshot::from_config(*answer));
}

TEST_F(AppStateTest, RefusedChangeSavesAndPublishesNothing) {
    auto before = state.input_snapshot();
    auto answer = state.change_config([](AppConfig&) -> Result<ConfigChange> { return make_error("triggerConflict"); });
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error().message, "triggerConflict");
    EXPECT_EQ(store.save_count(), 0u);
    // The snapshot from before the call is compared with the one published now, so a refusal that
    // published anything different would fail.
    EXPECT_EQ(state.input_snapshot(), before);
}

TEST_F(AppStateTest, UnchangedAnswersTheCopyWithoutSaving) {
    auto answer = state.change_config([](AppConfig&) -> Result<ConfigChange> { return ConfigChange::Unchanged; });
    ASSERT_TRUE(answer);
    // The fixture started from AppConfig{}, so an untouched copy equals the defaults.
    EXPECT_EQ(*answer, AppConfig{});
    EXPECT_EQ(store.save_count(), 0u);
}

TEST_F(AppStateTest, FailedSaveAnswersItsMessageButKeepsTheChangeInMemoryAndSnapshot) {
    store.fail_with("Could not create config folder /nowhere");
    auto answer = state.change_config([](AppConfig& config) -> Result<ConfigChange> {
        config.trigger.show_trail = false;
        return ConfigChange::Changed;
    });
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error().message, "Could not create config folder /nowhere");
    // The error does not mean a rollback. The edited value stays both in the config and in the
    // published snapshot, so a caller that sees a failed save must not assume the old settings are
    // still in force.
    EXPECT_FALSE(state.copy_config()->trigger.show_trail);
    EXPECT_FALSE(state.input_snapshot()->trigger.show_trail);
}

TEST_F(AppStateTest, ExceptionInsideAChangeDamagesTheConfigLock) {
    damage_config_lock();
    auto copy = state.copy_config();
    ASSERT_FALSE(copy);
    EXPECT_EQ(copy.error().message, kPoisonedLockMessage);
    // This callback would succeed on its own, so the error shows that the damaged lock is noticed
    // before the change can count.
    auto change = state.change_config([](AppConfig&) -> Result<ConfigChange> { return ConfigChange::Changed; });
    ASSERT_FALSE(change);
    EXPECT_EQ(change.error().message, kPoisonedLockMessage);
    // Start-up and background readers fall back to defaults.
    EXPECT_EQ(state.config.read_or(config::AppLanguage::En, [](const AppConfig& c) { return c.language; }),
              config::AppLanguage::En);
}

// Two flags step the threads through a fixed order: holding tells the test that the callback is
// running, and release lets the callback return.
TEST_F(AppStateTest, InputSnapshotIsReadableWhileTheConfigLockIsHeld) {
    std::atomic<bool> holding{false};
    std::atomic<bool> release{false};
    std::thread holder([&] {
        (void)state.change_config([&](AppConfig& config) -> Result<ConfigChange> {
            // Edited before holding is raised, so the main thread reads at a moment when the
            // config already says Option but nothing has been published. The snapshot must still
            // say Shift.
            config.tools.screen_drawing.modifiers = {ModifierKey::Option};
            holding = true;
            while (!release)
                std::this_thread::yield();
            return ConfigChange::Changed;
        });
    });
    while (!holding)
        std::this_thread::yield();

    // The holder is inside the lock (as a save with fsync would be); the listener's read must not wait for it.
    auto snapshot = state.input_snapshot();
    // An EXPECT, not an ASSERT: returning here would destroy a joinable thread, which ends the
    // whole process.
    EXPECT_EQ(snapshot->drawing_trigger.modifiers, std::vector<ModifierKey>{ModifierKey::Shift});

    release = true;
    // The join ensures that change_config has returned, so the new snapshot is published before
    // the next read.
    holder.join();
    EXPECT_EQ(state.input_snapshot()->drawing_trigger.modifiers, std::vector<ModifierKey>{ModifierKey::Option});
    // A snapshot taken earlier never changes under its reader.
    EXPECT_EQ(snapshot->drawing_trigger.modifiers, std::vector<ModifierKey>{ModifierKey::Shift});
}

TEST_F(AppStateTest, ConcurrentChangesLoseNoUpdateAndTheLastSnapshotMatchesTheConfig) {
    constexpr int kThreads = 4;
    constexpr int kChangesPerThread = 50;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The loop counter t is copied, since it moves on while the thread runs. The references
        // stay valid because every thread is joined before the test ends.
        threads.emplace_back([&, t] {
            for (int i = 0; i < kChangesPerThread; ++i) {
                auto answer = state.change_config([&](AppConfig& config) -> Result<ConfigChange> {
                    // Each path is unique, such as /t2/17.desktop, so the final size counts
                    // updates: 4 threads with 50 changes each must leave 200 entries.
                    config.input_control.excluded_application_paths.push_back("/t" + std::to_string(t) + "/" +
                                                                              std::to_string(i) + ".desktop");
                    return ConfigChange::Changed;
                });
                // Inside the lambda a failed ASSERT ends only this thread's work.
                ASSERT_TRUE(answer);
            }
        });
    }
    for (auto& thread : threads)
        thread.join();

    auto final_config = state.copy_config();
    ASSERT_TRUE(final_config);
    EXPECT_EQ(final_config->input_control.excluded_application_paths.size(), size_t{kThreads * kChangesPerThread});
    // Holds only if saves happen in the same order as changes. A late save of an older config
    // would leave the wrong one last.
    EXPECT_EQ(store.saved().back(), *final_config);
    EXPECT_EQ(*state.input_snapshot(), input::InputSnapshot::from_config(*final_config));
}

TEST_F(AppStateTest, StartupWarningsAddUpOneLineEach) {
    const auto warning_of = [](AppState& s) {
        return s.startup_warning.read_or(std::optional<std::string>(), [](const auto& warning) { return warning; });
    };
    state.add_startup_warning("no X11 display");
    EXPECT_EQ(warning_of(state), "no X11 display");

    // A warning passed to the constructor comes first, and later ones are joined to it with line
    // breaks, none trailing.
    AppState loaded{AppConfig{}, "config.json was damaged", store.saver()};
    loaded.add_startup_warning("Wayland session");
    loaded.add_startup_warning("no X11 display");
    EXPECT_EQ(warning_of(loaded), "config.json was damaged\nWayland session\nno X11 display");
}

}  // namespace
}  // namespace vortixa::shell
