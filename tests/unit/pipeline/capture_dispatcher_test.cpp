/*
 * Checks how the dispatcher sorts the capture output. Progress events may be logged, may raise the
 * capture counter and may go to the display; finished strokes go to the stroke queue with a token
 * holding the counter's value. The counter links the two paths, because a later start or cancel
 * makes earlier tokens stale. Most tests dispatch directly through a Harness, and the last one
 * runs the real dispatcher thread.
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
    std::vector<std::pair<std::string, bool>> presented;
    void show_progress(std::string phase, std::vector<gesture::GesturePoint>, bool include_points) override {
        presented.emplace_back(std::move(phase), include_points);
    }
    void show_card(overlay::GestureHudEvent, overlay::CardPlacement, overlay::CaptureIsCurrent) override {
        ADD_FAILURE() << "the dispatcher shows no cards";
    }
};

// The two lambdas in ports capture this, so a Harness must stay where it was built. They read the
// trail flag at the time of the call, which lets a test flip it between dispatches. The members
// that ports uses are declared before it, so they exist when it is built.
struct Harness {
    std::vector<std::string> log;
    bool trail = true;
    RecordingPresenter presenter;
    pipeline::StrokeQueue strokes;
    std::shared_ptr<CaptureCounter> counter = std::make_shared<CaptureCounter>(0);
    DispatcherPorts ports{[this](std::string_view line) { log.emplace_back(line); }, [this] { return trail; },
                          presenter, strokes, counter};

    void dispatch(CaptureOutput output) { dispatch_capture_output(std::move(output), ports); }
};

// The points are all zero because the tests look at how many there are, not where they lie.
GestureProgressEvent phase(const char* name, size_t points = 0) {
    return progress_event(name, std::vector<gesture::GesturePoint>(points));
}

TEST(CaptureDispatcher, LogsInputStatesWithoutPresentingThem) {
    Harness h;
    h.dispatch(phase("input-down:accepted"));
    h.dispatch(phase("input-blocked:paused-excluded-or-editing"));
    // An interruption is logged with a note on what was done about it, while the other two states
    // are logged word for word.
    h.dispatch(phase("input-interrupted:timeout"));
    const std::vector<std::string> expected{"input-down:accepted", "input-blocked:paused-excluded-or-editing",
                                            "input-interrupted:timeout; cancelled stroke and re-enabled listener"};
    EXPECT_EQ(h.log, expected);
    EXPECT_TRUE(h.presenter.presented.empty());
    EXPECT_EQ(h.counter->load(), 0u);
}

TEST(CaptureDispatcher, CountsStartsAndCancelsAndLogsTheStrokePhases) {
    struct Case {
        const char* phase;
        size_t points;
        bool counts;
        const char* log;  // nullptr: not logged
    };
    // Starts, cancels and "draw-exit" raise the counter because they outdate earlier results. The
    // frequent updates stay out of the log.
    const Case cases[] = {
        {"start", 3, true, "capture phase: start, points=3"},
        {"update", 1, false, nullptr},
        {"end", 0, false, "capture phase: end, points=0"},
        {"cancel", 0, true, "capture phase: cancel, points=0"},
        {"draw-start", 2, true, "capture phase: draw-start, points=2"},
        {"draw-update", 1, false, nullptr},
        {"draw-end", 1, false, "capture phase: draw-end, points=1"},
        {"draw-exit", 0, true, "capture phase: draw-exit, points=0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.phase);
        // A new Harness for each case starts the counter at 0, so the value 1 can only come from
        // the phase under test.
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
    h.trail = false;
    h.dispatch(phase("start", 2));
    // Drawing ignores the trail setting, since the drawn line is the content itself. The flag set
    // again below applies to the very next event.
    h.dispatch(phase("draw-update", 1));
    h.trail = true;
    h.dispatch(phase("update", 1));
    const std::vector<std::pair<std::string, bool>> expected{{"start", false}, {"draw-update", true}, {"update", true}};
    EXPECT_EQ(h.presenter.presented, expected);
}

TEST(CaptureDispatcher, StrokeTokenStaysCurrentUntilTheNextStartOrCancel) {
    Harness h;
    h.dispatch(phase("start", 2));
    h.dispatch(phase("end"));
    // The start raised the counter from 0 to 1 and the end left it there, so this stroke gets
    // capture number 1.
    h.dispatch(FinishedStroke{{{0, 0}, {1, 1}}});
    auto first = h.strokes.pop();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->points.size(), 2u);
    EXPECT_EQ(first->token.capture_number, 1u);
    EXPECT_TRUE(first->token.is_current());
    h.dispatch(phase("update", 1));
    EXPECT_TRUE(first->token.is_current()) << "updates and ends do not supersede a result";
    h.dispatch(phase("start", 2));
    EXPECT_FALSE(first->token.is_current());
    // The second start made the counter 2 and this cancel makes it 3, which is the number the next
    // stroke carries.
    h.dispatch(phase("cancel"));
    h.dispatch(FinishedStroke{{{0, 0}}});
    EXPECT_EQ(h.strokes.pop()->token.capture_number, 3u);
}

TEST(CaptureDispatcher, ClosingTheCaptureQueueDrainsItAndClosesTheStrokeQueue) {
    Harness h;
    auto captures = std::make_shared<CaptureQueue>();
    captures->push(phase("start", 2));
    captures->push(FinishedStroke{{{0, 0}, {5, 5}}});
    // Closing comes before the thread starts, so the dispatcher finds two waiting items and a
    // closed queue. It must handle both items before it ends, and join() returns only after that.
    captures->close();
    std::thread dispatcher = start_capture_dispatcher(captures, h.ports);
    dispatcher.join();
    EXPECT_TRUE(h.strokes.pop());
    // The dispatcher closes the stroke queue on its way out, so the worker behind it can finish
    // too.
    EXPECT_FALSE(h.strokes.pop()) << "the worker sees the end of the queue";
    EXPECT_FALSE(h.strokes.push({})) << "closed";
}

}  // namespace
}  // namespace vortixa::pipeline
