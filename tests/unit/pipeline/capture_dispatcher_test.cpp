/*
 * Tests how captured mouse output is sorted on its way to the screen and to recognition. Each
 * progress event may write a log line, advance the capture counter and reach the display, while a
 * finished stroke goes into the stroke queue with a token taken from that counter. The counter is
 * the shared state that makes older results stale. Most tests call dispatch_capture_output
 * directly through Harness; the last one runs the dispatcher thread and follows the closing of one
 * queue into the next.
 */
#include "pipeline/capture_dispatcher.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vortixa::pipeline {
namespace {

using input::CaptureCounter;
using input::CaptureOutput;
using input::CaptureQueue;
using input::CaptureToken;
using input::FinishedStroke;
using input::GestureProgressEvent;
using input::progress_event;

// The display's progress calls as (phase, include_points).
struct RecordingPresenter final : overlay::ResultDisplay {
    std::vector<std::pair<CapturePhase, bool>> presented;
    // The points themselves are dropped, because these tests only ask whether the dispatcher
    // wanted them drawn.
    void show_progress(CapturePhase phase, std::vector<gesture::GesturePoint>, bool include_points) override {
        presented.emplace_back(phase, include_points);
    }
    void show_card(overlay::GestureHudEvent, overlay::CardPlacement, overlay::CaptureIsCurrent) override {
        ADD_FAILURE() << "the dispatcher shows no cards";
    }
};

// Members are initialised in the order they are declared, so the presenter, queue and counter must
// stay above ports, which is built from them. The lambdas capture this, so a Harness must stay
// where it was created.
struct Harness {
    std::vector<std::string> log;
    // Read through a lambda at the time of each dispatch, so a test can switch it between two
    // events.
    bool trail = true;
    RecordingPresenter presenter;
    pipeline::StrokeQueue strokes;
    std::shared_ptr<CaptureCounter> counter = std::make_shared<CaptureCounter>(0);
    DispatcherPorts ports{[this](std::string_view line) { log.emplace_back(line); }, [this] { return trail; },
                          presenter, strokes, counter};

    void dispatch(CaptureOutput output) { dispatch_capture_output(std::move(output), ports); }
};

// Builds the requested number of default points; the log lines show only how many there are.
GestureProgressEvent phase(CapturePhase phase, size_t points = 0) {
    return progress_event(phase, std::vector<gesture::GesturePoint>(points));
}

TEST(CaptureDispatcher, LogsInputStatesWithoutPresentingThem) {
    Harness h;
    h.dispatch(phase(CapturePhase::InputDownAccepted));
    h.dispatch(phase(CapturePhase::InputBlocked));
    GestureProgressEvent interrupted = phase(CapturePhase::InputInterrupted);
    // The notice is the variable part of the interruption line, placed between the phase name and
    // the fixed ending.
    interrupted.notice = "timeout";
    h.dispatch(interrupted);
    const std::vector<std::string> expected{"input-down:accepted", "input-blocked:paused-excluded-or-editing",
                                            "input-interrupted:timeout; cancelled stroke and re-enabled listener"};
    EXPECT_EQ(h.log, expected);
    EXPECT_TRUE(h.presenter.presented.empty());
    // Input states are not captures, so a result still on screen stays current when a press is
    // blocked.
    EXPECT_EQ(h.counter->load(), 0u);
}

TEST(CaptureDispatcher, CountsStartsAndCancelsAndLogsTheStrokePhases) {
    struct Case {
        CapturePhase phase;
        size_t points;
        // True for the four phases that begin or abandon a capture: Start, Cancel, DrawStart and
        // DrawExit. Ends do not count, or a stroke's result would be stale before it was
        // recognised.
        bool counts;
        // The two update phases are left out of the log; they are still presented, as the check on
        // the display shows.
        const char* log;  // nullptr: not logged
    };
    const Case cases[] = {
        {CapturePhase::Start, 3, true, "capture phase: start, points=3"},
        {CapturePhase::Update, 1, false, nullptr},
        {CapturePhase::End, 0, false, "capture phase: end, points=0"},
        {CapturePhase::Cancel, 0, true, "capture phase: cancel, points=0"},
        {CapturePhase::DrawStart, 2, true, "capture phase: draw-start, points=2"},
        {CapturePhase::DrawUpdate, 1, false, nullptr},
        {CapturePhase::DrawEnd, 1, false, "capture phase: draw-end, points=1"},
        {CapturePhase::DrawExit, 0, true, "capture phase: draw-exit, points=0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(capture_phase_name(c.phase));
        // A new harness per row starts the counter at 0, so the expected value is exactly 1 or 0.
        Harness h;
        h.dispatch(phase(c.phase, c.points));
        EXPECT_EQ(h.counter->load(), c.counts ? 1u : 0u);
        EXPECT_EQ(h.log, c.log ? std::vector<std::string>{c.log} : std::vector<std::string>{});
        ASSERT_EQ(h.presenter.presented.size(), 1u);
        EXPECT_EQ(h.presenter.presented[0].first, c.phase);
    }
}

TEST(CaptureDispatcher, TrailSettingDecidesPointsExceptForDrawing) {
    Harness h;
    // With the trail off, Start is still presented but without its points, while DrawUpdate keeps
    // them. Switching the trail back on affects the very next event.
    h.trail = false;
    h.dispatch(phase(CapturePhase::Start, 2));
    h.dispatch(phase(CapturePhase::DrawUpdate, 1));
    h.trail = true;
    h.dispatch(phase(CapturePhase::Update, 1));
    const std::vector<std::pair<CapturePhase, bool>> expected{
        {CapturePhase::Start, false}, {CapturePhase::DrawUpdate, true}, {CapturePhase::Update, true}};
    EXPECT_EQ(h.presenter.presented, expected);
}

TEST(CaptureDispatcher, StrokeTokenStaysCurrentUntilTheNextStartOrCancel) {
    Harness h;
    h.dispatch(phase(CapturePhase::Start, 2));
    h.dispatch(phase(CapturePhase::End));
    // The token is made when the stroke is dispatched. Start moved the counter from 0 to 1 and End
    // left it alone, so this stroke carries number 1.
    h.dispatch(FinishedStroke{{{0, 0}, {1, 1}}});
    auto first = h.strokes.pop();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->points.size(), 2u);
    EXPECT_EQ(first->token.capture_number, 1u);
    EXPECT_TRUE(first->token.is_current());
    h.dispatch(phase(CapturePhase::Update, 1));
    EXPECT_TRUE(first->token.is_current()) << "updates and ends do not supersede a result";
    h.dispatch(phase(CapturePhase::Start, 2));
    EXPECT_FALSE(first->token.is_current());
    h.dispatch(phase(CapturePhase::Cancel));
    h.dispatch(FinishedStroke{{{0, 0}}});
    // The second Start made the counter 2 and Cancel made it 3, the number this stroke receives.
    EXPECT_EQ(h.strokes.pop()->token.capture_number, 3u);
}

TEST(CaptureDispatcher, ClosingTheCaptureQueueDrainsItAndClosesTheStrokeQueue) {
    Harness h;
    auto captures = std::make_shared<CaptureQueue>();
    captures->push(phase(CapturePhase::Start, 2));
    captures->push(FinishedStroke{{{0, 0}, {5, 5}}});
    // Closed before the dispatcher starts, so the thread must work through both waiting items
    // before it sees the end. The close is also what lets join return.
    captures->close();
    std::thread dispatcher = start_capture_dispatcher(captures, h.ports);
    dispatcher.join();
    EXPECT_TRUE(h.strokes.pop());
    EXPECT_FALSE(h.strokes.pop()) << "the worker sees the end of the queue";
    EXPECT_FALSE(h.strokes.push({})) << "closed";
}

}  // namespace
}  // namespace vortixa::pipeline
