/*
 * Tests the answers AppCaptureContext gives at the moment a button goes down. The tests build a
 * shell::AppState, change its flags, configuration and the frontmost-application cache, then look
 * at the inputs a press reads, either straight from read_press_inputs or through a mouse callback
 * built on the context. A blocked press is handed on to the desktop and the callback returns
 * false; a captured one returns true. State and focus cache are shared with the context through
 * pointers, so a change made after construction has to show at the next press.
 */
#include "pipeline/app_capture_context.h"

#include "input/stroke_capture.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace vortixa::pipeline {
namespace {

using input::CaptureContext;
using input::CaptureOutput;
using input::CaptureQueue;
using input::FinishedStroke;
using input::GestureProgressEvent;
using input::make_mouse_callback;
using input::MouseCallback;
using input::MouseEvent;
using input::MouseEventKind;
using input::PressInputs;

// The last argument stands in for saving the configuration and reports success without touching a
// file, so change_config can succeed in these tests.
std::shared_ptr<shell::AppState> make_state(config::AppConfig config = {}) {
    return std::make_shared<shell::AppState>(std::move(config), std::nullopt,
                                             [](const config::AppConfig&) { return Result<void>(); });
}

TEST(AppCaptureContext, PressIsAnsweredWhileAnotherThreadHoldsTheConfigurationLock) {
    auto state = make_state();
    // Two promises fix the order of the threads: locked tells the test that the lock is held, and
    // release lets the holder go once the press has been timed.
    std::promise<void> locked;
    std::promise<void> release;
    std::thread holder([&] {
        auto lock = state->config.lock();
        ASSERT_TRUE(lock.has_value());
        locked.set_value();
        release.get_future().wait();  // as a save holds it across the file write and its fsync
    });
    // Without this wait the press could run before the holder has the lock, and the test would
    // pass without proving anything. The context is also built under the held lock, so its
    // constructor must not wait for it either.
    locked.get_future().wait();

    auto context = std::make_shared<AppCaptureContext>(state, AppCaptureContext::Sources{});
    auto queue = std::make_shared<CaptureQueue>();
    auto callback = make_mouse_callback(context, queue);
    // The press runs on its own thread so that a callback stuck on the lock shows up as a timeout
    // after five seconds instead of hanging the test here.
    auto answer = std::async(std::launch::async, [&] {
        return callback(MouseEvent{MouseEventKind::RightDown, {}, 10, 10, 0});
    });
    const bool answered = answer.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    // Release and join come before the assertion. ASSERT_TRUE returns early on failure, and
    // destroying a joinable std::thread ends the program, while the future of std::async waits in
    // its destructor for a callback that may still need the lock.
    release.set_value();
    holder.join();
    ASSERT_TRUE(answered) << "the press waited for the configuration lock";
    // The sources are empty and the state is neither paused nor editing, so nothing blocks the
    // press and it is captured.
    EXPECT_TRUE(answer.get());
}

TEST(AppCaptureContext, ReadsTheLatestSnapshotFlagsAndFrontmostApplication) {
    config::AppConfig config;
    config.input_control.excluded_application_paths = {"/apps/excluded.desktop"};
    auto state = make_state(config);
    auto focus = std::make_shared<platform::FrontmostApplicationCache>();
    focus->store("/apps/excluded.desktop");
    // Set by the probe below, which shows that the context hands the editing flag on to it and
    // blocks on its answer.
    bool editing_seen = false;
    AppCaptureContext context(state, {focus,
                                      [&](const std::optional<std::string>&, bool editing) {
                                          editing_seen = editing;
                                          return editing;
                                      },
                                      {}});
    EXPECT_TRUE(is_capture_blocked(context.read_press_inputs(0))) << "excluded";
    // Clearing the focused application also keeps the exclusion from hiding the pause and editing
    // checks that follow.
    focus->store(std::nullopt);
    EXPECT_FALSE(is_capture_blocked(context.read_press_inputs(0)))
        << "an application without an entry excludes nothing";
    AppCaptureContext unknown(state, {std::make_shared<platform::UnknownApplicationFocus>(), {}, {}});
    EXPECT_FALSE(is_capture_blocked(unknown.read_press_inputs(0))) << "a desktop that cannot tell excludes nothing";
    state->paused.store(true);
    EXPECT_TRUE(is_capture_blocked(context.read_press_inputs(0)));
    // The pause is lifted first, so the next blocked press can only come from the editing flag.
    state->paused.store(false);
    state->gesture_editing.store(true);
    EXPECT_TRUE(is_capture_blocked(context.read_press_inputs(0))) << "self active while editing";
    EXPECT_TRUE(editing_seen);

    // The context was built before this change, so the new modifiers can only be seen if the
    // snapshot is fetched again for each press.
    auto changed = state->change_config([](config::AppConfig& c) -> Result<shell::ConfigChange> {
        c.trigger.modifiers = {config::ModifierKey::Control};
        return shell::ConfigChange::Changed;
    });
    ASSERT_TRUE(changed.has_value());
    EXPECT_EQ(context.read_press_inputs(0).snapshot->trigger.modifiers,
              std::vector<config::ModifierKey>{config::ModifierKey::Control})
        << "a change takes effect at the next press";
}

// Focus and pointer apart: the press belongs to the application owning the window under the pointer; a window the
// tracker has not resolved falls back to the focused application and the focused settings window.
TEST(AppCaptureContext, ThePressBelongsToTheWindowUnderThePointer) {
    // Three of the ids are stored in the window cache below. kUnresolved is left out on purpose,
    // so looking it up takes the fallback to the focused application.
    constexpr platform::WindowId kOwn = 11, kExcluded = 22, kOther = 33, kUnresolved = 44;
    struct Case {
        const char* name;
        bool editing;
        bool settings_focused;  // Vortixa's settings window is the focused, visible one
        std::optional<std::string> focused;
        platform::WindowId window;
        bool blocked;
    };
    // The pairs differ in one input at a time. While recording with the settings window focused,
    // kOwn blocks but kOther does not, because a resolved window outranks the focus; kUnresolved
    // with the same focus blocks again, as does window 0 when the focused application is excluded.
    const Case cases[] = {
        {"own window while recording", true, true, std::nullopt, kOwn, true},
        {"another window while recording, settings focused", true, true, std::nullopt, kOther, false},
        {"own window, not recording", false, true, std::nullopt, kOwn, false},
        {"excluded under the pointer, another focused", false, false, "/apps/other.desktop", kExcluded, true},
        {"another under the pointer, excluded focused", false, false, "/apps/excluded.desktop", kOther, false},
        {"unresolved window: the focused excluded one", false, false, "/apps/excluded.desktop", kUnresolved, true},
        {"no window: the focused excluded one", false, false, "/apps/excluded.desktop", 0, true},
        {"unresolved window: the focused settings window while recording", true, true, std::nullopt, kUnresolved, true},
        {"unresolved window: the focused other one", false, false, "/apps/other.desktop", kUnresolved, false},
    };
    for (const auto& c : cases) {
        config::AppConfig config;
        config.input_control.excluded_application_paths = {"/apps/excluded.desktop"};
        // Each case gets fresh state and a fresh cache, so no flag or window entry carries over to
        // the next row.
        auto state = make_state(config);
        state->gesture_editing.store(c.editing);
        auto focus = std::make_shared<platform::FrontmostApplicationCache>();
        focus->store(c.focused);
        // The second field is true for the application's own window alone; together with the
        // editing flag it blocks a press there without asking the focus probe.
        focus->windows().store(kOwn, {"/apps/vortixa.desktop", true});
        focus->windows().store(kExcluded, {"/apps/excluded.desktop", false});
        focus->windows().store(kOther, {"/apps/other.desktop", false});
        AppCaptureContext context(
            state, {focus,
                    [&](const std::optional<std::string>&, bool editing) { return editing && c.settings_focused; },
                    {}});
        EXPECT_EQ(is_capture_blocked(context.read_press_inputs(c.window)), c.blocked) << c.name;
    }
}

TEST(AppCaptureContext, ThePressWindowReachesTheContextThroughTheCapture) {
    config::AppConfig config;
    config.input_control.excluded_application_paths = {"/apps/excluded.desktop"};
    auto focus = std::make_shared<platform::FrontmostApplicationCache>();
    focus->store("/apps/other.desktop");
    focus->windows().store(22, {"/apps/excluded.desktop", false});
    auto context = std::make_shared<AppCaptureContext>(make_state(config), AppCaptureContext::Sources{focus, {}, {}});
    auto callback = make_mouse_callback(context, std::make_shared<CaptureQueue>());
    // The last value is the window under the pointer. 22 is stored as the excluded application,
    // although the focused application is a permitted one.
    MouseEvent press{MouseEventKind::RightDown, {}, 10, 10, 0, 22};
    EXPECT_FALSE(callback(press)) << "a press over the excluded window passes";
    // 33 is not in the window cache, so this press is judged by the focused application, which is
    // not excluded.
    press.window = 33;
    EXPECT_TRUE(callback(press)) << "a press over another window is captured";
}

}  // namespace
}  // namespace vortixa::pipeline
