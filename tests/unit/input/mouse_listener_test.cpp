/*
 * Runs run_mouse_listener on its own thread against a scripted event source. Each pass gets a new
 * callback and ends with an error, which is reported before a pause and the next pass; a stop
 * request ends both a running pass and a pause.
 */
#include "input/mouse_listener.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace vortixa::input {
namespace {

/// Ends each pass with the next reason of a script; after the script, waits for the stop.
class ScriptedSource final : public MouseEventSource {
public:
    // A plain vector, so it must be filled before the listener thread starts. Only the pass
    // counter is shared while that thread runs.
    std::vector<Error> reasons;
    std::atomic<int> passes{0};

    Error listen(const MouseCallback& callback, std::stop_token stop) override {
        // The old value is the zero-based number of this pass and selects its scripted reason.
        const int pass = passes++;
        callback(MouseEvent{});
        if (pass < static_cast<int>(reasons.size()))
            return reasons[static_cast<size_t>(pass)];
        while (!stop.stop_requested())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return make_error("stopped");
    }
};

TEST(MouseListener, ReportsEachEndAndRetriesWithAFreshCallback) {
    ScriptedSource source;
    source.reasons = {make_error(ErrorCode::DisplayUnavailable, "x11-display-unavailable (DISPLAY is not set)"),
                      make_error("x11-connection-lost")};
    // Written on the listener thread without a lock; the checks read it after join.
    std::vector<std::string> reports;
    std::vector<ErrorCode> codes;
    std::atomic<int> callbacks_made{0};
    std::jthread listener([&](std::stop_token stop) {
        run_mouse_listener(
            source,
            [&] {
                ++callbacks_made;
                return MouseCallback([](const MouseEvent&) { return false; });
            },
            [&](const Error& reason) {
                reports.push_back(listener_waiting_message(reason.message));
                codes.push_back(reason.code);
            },
            stop, std::chrono::milliseconds(1));
    });
    // A third pass begins only after both scripted ends have been handled, so stopping now cannot
    // cut off a report.
    while (source.passes.load() < 3)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    listener.request_stop();
    listener.join();
    const std::vector<std::string> expected{
        "Vortixa global mouse listener waiting for event tap: x11-display-unavailable (DISPLAY is not set)",
        "Vortixa global mouse listener waiting for event tap: x11-connection-lost"};
    EXPECT_EQ(reports, expected) << "a requested stop is not reported";
    EXPECT_EQ(codes, (std::vector<ErrorCode>{ErrorCode::DisplayUnavailable, ErrorCode::Failed}));
    // One callback for each of the three passes, including the one that was stopped.
    EXPECT_EQ(callbacks_made.load(), 3);
}

TEST(MouseListener, StopInterruptsTheRetryPause) {
    ScriptedSource source;
    // With a hundred reasons each early pass ends by itself, so the stop meets the pause and not a
    // waiting source.
    source.reasons = std::vector<Error>(100, make_error("x11-connection-lost"));
    std::jthread listener([&](std::stop_token stop) {
        run_mouse_listener(
            source, [] { return MouseCallback([](const MouseEvent&) { return false; }); }, [](const Error&) {}, stop,
            std::chrono::hours(1));
    });
    while (source.passes.load() < 1)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    listener.request_stop();
    listener.join();  // returns at once instead of after an hour
    EXPECT_EQ(source.passes.load(), 1);
}

}  // namespace
}  // namespace vortixa::input
