/*
 * Tests that gesture actions run away from the caller's thread and that only failures come back,
 * as a log line and an error card. A test hands an accepted gesture to GestureActionStarter and
 * then watches a recording display, fake services or a shell that blocks on demand. Action threads
 * are detached, so the services are passed as shared pointers that keep their backing objects
 * alive, and a result arriving after the starter is destroyed must not reach the display.
 */
#include "pipeline/gesture_action_starter.h"

#include "support/fake_action_services.h"
#include "support/fake_result_display.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

namespace vortixa::pipeline {
namespace {

using namespace std::chrono_literals;
using actions::Action;
using actions::ActionServices;
using actions::ActionType;
using actions::ShellRunner;
using testing::FakeActionServices;
using testing::RecordingResultDisplay;

// A shell runner that holds its command until released, as a long-running shell command would.
class BlockingShell final : public ShellRunner {
public:
    Result<void> run_shell_command(const std::string&) override {
        std::unique_lock lock(m_mutex);
        m_started = true;
        m_changed.notify_all();
        // The predicate covers spurious wake-ups, the notification sent just above, and a release
        // that came before the command started.
        m_changed.wait(lock, [&] { return m_released; });
        if (fail_when_released)
            return make_error("exit status 1");
        return {};
    }
    // Set it before the action starts: the test writes it without the mutex, while the command
    // reads it on the action thread.
    bool fail_when_released = false;
    // Returns false if the command has not begun within five seconds, so a starter that runs
    // nothing fails the test instead of hanging it.
    bool wait_started() {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, 5s, [&] { return m_started; });
    }
    void release() {
        std::lock_guard lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_started = false;
    bool m_released = false;
};

// Services whose facilities live as long as the services do: detached action threads may outlive the test body.
std::shared_ptr<const ActionServices> owning(std::shared_ptr<FakeActionServices> fake) {
    // Keeps the fake beside the services made from it, so both end together.
    struct Holder {
        std::shared_ptr<FakeActionServices> fake;
        ActionServices services;
    };
    auto holder = std::make_shared<Holder>(Holder{fake, fake->services()});
    // The aliasing constructor yields a pointer to services that shares ownership of the whole
    // holder. An action thread holding it therefore keeps the fake alive too.
    return {holder, &holder->services};
}

pipeline::AcceptedGesture accepted(Action action) {
    pipeline::AcceptedGesture gesture;
    gesture.binding_name = "New tab";
    gesture.action = std::move(action);
    gesture.score = 0.91;
    gesture.confidence = 0.87;
    // Counter and token both hold 7, so the gesture counts as the current capture until a test
    // moves the counter.
    gesture.token = {std::make_shared<input::CaptureCounter>(7), 7};
    return gesture;
}

TEST(GestureActionStarter, ReportsAFailedActionAsAnErrorCardForItsCapture) {
    auto fake = std::make_shared<FakeActionServices>();
    fake->fail_with("Could not send shortcut: no X display");
    RecordingResultDisplay display;
    // A promise takes one value, so a second log line would make set_value throw. The failure has
    // to be logged once.
    std::promise<std::string> logged;
    GestureActionStarter starter(owning(fake), display,
                                 [&](std::string_view line) { logged.set_value(std::string(line)); });
    auto gesture = accepted({ActionType::SendShortcut, "Ctrl+T"});
    starter.start(gesture);

    // The action fails on another thread, so both the card and the log line are waited for with a
    // limit.
    auto shown = display.wait_for_card(5s);
    ASSERT_TRUE(shown.has_value());
    auto line = logged.get_future();
    ASSERT_EQ(line.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(line.get(), "action of “New tab” failed: Could not send shortcut: no X display");
    EXPECT_EQ(shown->card,
              (overlay::GestureHudEvent{overlay::CardStatus::Error, "New tab", "Could not send shortcut: no X display",
                                        Action{ActionType::SendShortcut, "Ctrl+T"}, 0.91, 0.87}));
    EXPECT_EQ(shown->placement, overlay::CardPlacement::UnderPointer);
    EXPECT_TRUE(shown->is_current());
    // The counter becomes 8 while the token keeps 7. The card asks again on each call, so it turns
    // stale after it was shown.
    gesture.token.counter->fetch_add(1);  // a newer capture: the card is stale
    EXPECT_FALSE(shown->is_current());
}

TEST(GestureActionStarter, AnActionEndingAfterTheStarterHasGoneShowsNothing) {
    struct Holder {
        BlockingShell shell;
        FakeActionServices other;
        // Declared last because it is built from shell and other, which must exist first.
        ActionServices services{other, shell, other};
    };
    auto holder = std::make_shared<Holder>();
    // A failure is needed here: a successful action shows no card anyway, so silence would prove
    // nothing.
    holder->shell.fail_when_released = true;
    RecordingResultDisplay display;
    {
        // Shares ownership of the holder, so the blocked shell outlives the starter for as long as
        // the detached thread uses it.
        GestureActionStarter starter(std::shared_ptr<const ActionServices>(holder, &holder->services), display, {});
        starter.start(accepted({ActionType::RunShellCommand, "false"}));
        // The scope may end only once the command is running; otherwise the starter could be gone
        // before the action began, which is a different case.
        ASSERT_TRUE(holder->shell.wait_started());
    }
    holder->shell.release();
    // Absence cannot be waited for, so the test allows the released command 200 ms to produce a
    // card.
    EXPECT_FALSE(display.wait_for_card(200ms).has_value());
}

TEST(GestureActionStarter, ReturnsBeforeALongActionEndsAndShowsNothingOnSuccess) {
    struct Holder {
        BlockingShell shell;
        FakeActionServices other;
        ActionServices services{other, shell, other};
    };
    auto holder = std::make_shared<Holder>();
    RecordingResultDisplay display;
    GestureActionStarter starter(std::shared_ptr<const ActionServices>(holder, &holder->services), display, {});
    // Reached through the holder, which stays in scope to the end of the test.
    BlockingShell* shell = &holder->shell;
    FakeActionServices& other = holder->other;

    starter.start(accepted({ActionType::RunShellCommand, "sleep 600"}));
    // start() already returned while the command still runs; a second gesture is not held up either.
    ASSERT_TRUE(shell->wait_started());
    starter.start(accepted({ActionType::OpenUrl, "https://example.com"}));
    // Polls up to 500 times 10 ms, about five seconds, for the second action to reach its service
    // while the first is still blocked.
    for (int i = 0; i < 500 && other.calls().empty(); ++i)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(other.calls().size(), 1u);
    // Lets the detached thread finish; the command then succeeds, and success shows no card from
    // here.
    shell->release();
    EXPECT_FALSE(display.wait_for_card(100ms).has_value());
}

}  // namespace
}  // namespace vortixa::pipeline
