/*
 * Tests two ways of running an action: GestureActionStarter, which runs it on a detached thread
 * and shows a card on failure, and the execute_action_command entry of a CommandRegistry, which
 * answers with a JSON record. Because action threads may still run when a test returns, the
 * services are handed over as shared pointers that also own the fakes behind them. Waits for the
 * threads are limited to about five seconds, so a lost action fails the test instead of hanging
 * it.
 */
#include "actions/gesture_action_starter.h"
#include "actions/action_commands.h"

#include "support/fake_action_services.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

namespace vortixa::actions {
namespace {

using namespace std::chrono_literals;
using testing::FakeActionServices;

// A shell runner that holds its command until released, as a long-running shell command would.
class BlockingShell final : public ShellRunner {
public:
    // Announces the start, then sleeps until release() is called. The wait gives up the mutex
    // while sleeping, which lets wait_started() and release() take it, and its predicate covers a
    // release that came before the wait.
    Result<void> run_shell_command(const std::string&) override {
        std::unique_lock lock(m_mutex);
        m_started = true;
        m_changed.notify_all();
        m_changed.wait(lock, [&] { return m_released; });
        return {};
    }
    // Returns false if the command has not started within five seconds. The flag stays set, so a
    // start that happened before this call is seen too.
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
    // Both flags are read and written with m_mutex held, and each change is followed by a notify
    // on the shared condition variable.
    bool m_started = false;
    bool m_released = false;
};

// Services whose facilities live as long as the services do: detached action threads may outlive the test body.
std::shared_ptr<const ActionServices> owning(std::shared_ptr<FakeActionServices> fake) {
    struct Holder {
        std::shared_ptr<FakeActionServices> fake;
        ActionServices services;
    };
    // The services refer to the fake, so the two are stored together and die together.
    auto holder = std::make_shared<Holder>(Holder{fake, fake->services()});
    // This shared_ptr points at the services member but shares ownership of the whole Holder, so a
    // copy kept by an action thread keeps the fake alive as well.
    return {holder, &holder->services};
}

// The name, scores and token are fixed values that the error card test expects to find again in
// the card and its callback.
gesture::AcceptedGesture accepted(Action action) {
    gesture::AcceptedGesture gesture;
    gesture.binding_name = "New tab";
    gesture.action = std::move(action);
    gesture.score = 0.91;
    gesture.confidence = 0.87;
    gesture.token = {std::make_shared<input::CaptureCounter>(7), 7};
    return gesture;
}

TEST(GestureActionStarter, ReportsAFailedActionAsAnErrorCardForItsCapture) {
    auto fake = std::make_shared<FakeActionServices>();
    fake->fail_with("Could not send shortcut: no X display");
    std::promise<std::pair<overlay::GestureHudEvent, input::CaptureToken>> shown;
    // The callback runs on the action's thread, so the card reaches the test through a promise.
    // The promise stores the value, so it does not matter that the future is fetched only after
    // start().
    GestureActionStarter starter(owning(fake), [&](overlay::GestureHudEvent card, input::CaptureToken token) {
        shown.set_value({std::move(card), std::move(token)});
    });
    auto gesture = accepted({ActionType::SendShortcut, "Ctrl+T"});
    starter.start(gesture);

    auto result = shown.get_future();
    ASSERT_EQ(result.wait_for(5s), std::future_status::ready);
    auto [card, token] = result.get();
    EXPECT_EQ(card, (overlay::GestureHudEvent{"error", "New tab", "Could not send shortcut: no X display",
                                              Action{ActionType::SendShortcut, "Ctrl+T"}, 0.91, 0.87}));
    // Pointers are compared here: the callback must receive the same counter object, not a new one
    // with an equal value.
    EXPECT_EQ(token.counter, gesture.token.counter);
    EXPECT_EQ(token.capture_number, 7u);
}

TEST(GestureActionStarter, ReturnsBeforeALongActionEndsAndShowsNothingOnSuccess) {
    // The fake takes the first and third places and the blocking shell the second, so only shell
    // commands are held up. The services come last because they are built from the two members
    // before them.
    struct Holder {
        BlockingShell shell;
        FakeActionServices other;
        ActionServices services{other, shell, other};
    };
    auto holder = std::make_shared<Holder>();
    auto cards = std::make_shared<std::atomic<int>>(0);
    GestureActionStarter starter(std::shared_ptr<const ActionServices>(holder, &holder->services),
                                 [cards](auto, auto) { ++*cards; });
    BlockingShell* shell = &holder->shell;
    FakeActionServices& other = holder->other;

    starter.start(accepted({ActionType::RunShellCommand, "sleep 600"}));
    // start() already returned while the command still runs; a second gesture is not held up either.
    ASSERT_TRUE(shell->wait_started());
    starter.start(accepted({ActionType::OpenUrl, "https://example.com"}));
    // Polls up to 500 times with 10 ms between tries, about five seconds, since the second action
    // runs on its own thread. The shell is still blocked meanwhile, so a call seen here proves
    // that the two do not queue.
    for (int i = 0; i < 500 && other.calls().empty(); ++i)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(other.calls().size(), 1u);
    // Lets the first command return, so its thread is not left waiting for good.
    shell->release();
    EXPECT_EQ(cards->load(), 0);
}

TEST(ExecuteActionCommand, AnswersTheResultRecordAndKeepsFailuresInside) {
    auto fake = std::make_shared<FakeActionServices>();
    shell::CommandRegistry registry;
    register_action_commands(registry, owning(fake));

    // prepare() hands back the thread class along with the function to run, so the class can be
    // checked before the action is carried out.
    auto prepared =
        registry.prepare("execute_action_command", {{"action", {{"type", "runShellCommand"}, {"command", "true"}}}});
    ASSERT_TRUE(prepared.has_value()) << prepared.error().message;
    EXPECT_EQ(prepared->thread, shell::ThreadClass::Blocking);
    auto answer = prepared->run();
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->dump(), R"({"ok":true,"message":"Action executed."})");

    auto invalid =
        registry.invoke("execute_action_command", {{"action", {{"type", "sendShortcut"}, {"shortcut", "F5"}}}});
    ASSERT_TRUE(invalid.has_value());
    EXPECT_EQ(invalid->dump(), R"({"ok":false,"message":"Unsupported macOS shortcut key: f5"})");

    // The registry's services refer to this same fake, so the failure applies to commands
    // registered earlier.
    fake->fail_with("Launcher gio open /x failed with No such file or directory");
    auto failed = registry.invoke("execute_action_command", {{"action", {{"type", "openPath"}, {"path", "/x"}}}});
    ASSERT_TRUE(failed.has_value());
    EXPECT_EQ(failed->dump(), R"({"ok":false,"message":"Launcher gio open /x failed with No such file or directory"})");
    EXPECT_EQ(fake->calls().size(), 2u);
}

// Unlike a failed action, a missing "action" key or an unknown type makes the invocation itself
// fail, and no facility is called.
TEST(ExecuteActionCommand, RejectsAnArgumentThatIsNoAction) {
    auto fake = std::make_shared<FakeActionServices>();
    shell::CommandRegistry registry;
    register_action_commands(registry, owning(fake));
    EXPECT_FALSE(registry.invoke("execute_action_command", json::Json::object()).has_value());
    EXPECT_FALSE(registry.invoke("execute_action_command", {{"action", {{"type", "launchRocket"}}}}).has_value());
    EXPECT_TRUE(fake->calls().empty());
}

}  // namespace
}  // namespace vortixa::actions
