/*
 * Feeds made-up mouse events to StrokeCapture and checks its three results: whether handle
 * swallows the event, which messages reach the queue, and which clicks are replayed. A press reads
 * its settings from the context and picks gesture or drawing; enough movement starts the stroke,
 * and the release finishes it, or cancels it and replays the click. The events must come in press,
 * drag, release order for a stroke to form. The last tests call record_capture_point directly to
 * check how points are collected and thinned.
 */
#include "input/stroke_capture.h"

#include "input/capture_state.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace vortixa::input {
namespace {

using config::ModifierKey;
using gesture::GesturePoint;

using Replay = MouseButton;

// Supplies the press inputs and records replays instead of sending real clicks. Tests share it
// with the capture through a shared_ptr, so they can change inputs between two events.
class FakeContext final : public CaptureContext {
public:
    // Starts with default values, including a null snapshot. Tests that do not set one therefore
    // run on the built-in triggers.
    PressInputs inputs;
    std::vector<Replay> replays;

    // Returns a copy, so a later change of inputs does not alter what an earlier press received.
    PressInputs read_press_inputs(std::uint64_t) override { return inputs; }
    void replay_click(MouseButton button) override { replays.push_back(button); }
};

MouseEvent event(MouseEventKind kind, double x = 0, double y = 0, std::uint32_t flags = 0) {
    return MouseEvent{kind, {}, x, y, flags};
}
MouseEvent right_down(double x, double y, std::uint32_t flags = 0) {
    return event(MouseEventKind::RightDown, x, y, flags);
}
// Drags and releases carry no modifier flags, even in the Control and Shift cases. Those captures
// still complete, which shows that the modifiers matter at the press and need not stay held.
MouseEvent right_drag(double x, double y) { return event(MouseEventKind::RightDragged, x, y); }
MouseEvent right_up(double x, double y) { return event(MouseEventKind::RightUp, x, y); }
MouseEvent notice(const char* text) { return MouseEvent{MouseEventKind::InputInterrupted, text, 0, 0, 0}; }

/// "phase" for messages without points, "phase/N" with N points, "stroke/N" for a finished stroke.
std::vector<std::string> drain(CaptureQueue& queue) {
    std::vector<std::string> out;
    // try_pop gives an empty optional once the queue has run out, so this ends without waiting. It
    // also removes the messages, so a second call shows only what came later.
    while (auto item = queue.try_pop()) {
        if (auto* stroke = std::get_if<FinishedStroke>(&*item)) {
            out.push_back("stroke/" + std::to_string(stroke->points.size()));
            continue;
        }
        const auto& progress = std::get<GestureProgressEvent>(*item);
        // The phase text already includes a reason where there is one, as in
        // "input-interrupted:timeout", so the expected lists check reasons too.
        const std::string phase = input::phase_text(progress);
        out.push_back(progress.points.empty() ? phase : phase + "/" + std::to_string(progress.points.size()));
    }
    return out;
}

// Goes through from_config, so the tests use the same conversion from configuration to snapshot as
// other callers of it. Settings that are not passed in keep their AppConfig defaults.
input::InputSnapshot snapshot_with(config::TriggerConfig trigger, config::ScreenDrawingConfig drawing = {},
                                   std::vector<std::string> excluded = {}) {
    config::AppConfig config;
    config.trigger = std::move(trigger);
    config.tools.screen_drawing = std::move(drawing);
    config.input_control.excluded_application_paths = std::move(excluded);
    return input::InputSnapshot::from_config(config);
}

struct Step {
    MouseEvent event;
    // The value handle must return: true keeps the event from other applications, false lets it
    // pass on.
    bool swallowed;
};

// Most cases leave the last fields (paused, frontmost) at their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

struct Case {
    const char* name;
    input::InputSnapshot snapshot;
    std::vector<Step> steps;
    // In the notation of drain, and in order. An empty list asserts that nothing was sent.
    std::vector<std::string> outputs;
    std::vector<Replay> replays;
    bool paused = false;
    // Becomes the application under the press; nullopt means that it is unknown.
    std::optional<std::string> frontmost;
};

// Leaves the button at its default, which the table shows to be the right one. The distance is how
// far the pointer must move before a press becomes a stroke.
config::TriggerConfig right_trigger(std::vector<ModifierKey> modifiers = {}, double distance = 12.0) {
    config::TriggerConfig trigger;
    trigger.modifiers = std::move(modifiers);
    trigger.minimum_distance = distance;
    return trigger;
}

// Separate from the distance above: distance decides when a stroke starts, size decides at the
// release whether a started stroke was a gesture. A drag of 20 points therefore starts one that
// can still end as a click.
config::TriggerConfig small_gestures(double size) {
    config::TriggerConfig trigger;
    trigger.minimum_gesture_size = size;
    return trigger;
}

config::TriggerConfig middle_trigger() {
    config::TriggerConfig trigger;
    trigger.mouse_button = "middle";
    return trigger;
}

// Each row plays its steps from idle. In the 12.0 row, the press at x 100 and the drag to 112 are
// 12 apart, so "start/2" carries both points. The drag to 140 sends "update/1", and the release
// adds a fourth point. The stroke is then 40 wide, which is just enough for a gesture, so "end"
// and "stroke/4" follow.
TEST(StrokeCapture, FollowsTheCaptureStateTable) {
    // The rows at 11.9 and 12 and at 39.9 and 40 sit on the two default limits. Changing the
    // distance here or the default gesture size changes what those rows must expect.
    const auto defaults = snapshot_with(right_trigger());
    // Gestures and drawing share the right button and differ only in the modifier, so the keys
    // held at the press alone choose the mode. No modifier, or one too many, matches neither and
    // the press passes.
    const auto control_and_shift = snapshot_with(right_trigger({ModifierKey::Control}),
                                                 config::ScreenDrawingConfig{"right", {ModifierKey::Shift}});
    // Size is the longer side of the stroke's bounding box, not its diagonal: 39.9 by 39.9 is a
    // click although its diagonal is about 56. With a size of 0 the path length still counts: 20
    // across and 20 down is sent, while 20 across alone is replayed as a click. Drawings have no
    // such lower limit once they have started.
    const Case cases[] = {
        {"a click without movement is swallowed and replayed",
         defaults,
         {{right_down(100, 100), true}, {right_up(100, 100), true}},
         {"input-down:accepted"},
         {MouseButton::Right}},
        {"11.9 points of movement is still a click",
         defaults,
         {{right_down(100, 100), true}, {right_drag(111.9, 100), true}, {right_up(111.9, 100), true}},
         {"input-down:accepted"},
         {MouseButton::Right}},
        {"12.0 points starts the stroke with the backlog; the release ends it and sends the stroke",
         defaults,
         {{right_down(100, 100), true},
          {right_drag(112, 100), true},
          {right_drag(140, 100), true},
          {right_up(140, 100), true}},
         {"input-down:accepted", "start/2", "update/1", "end", "stroke/4"},
         {}},
        {"a stroke smaller than a gesture is a click whose hand slipped: the trail goes, the click is replayed",
         defaults,
         {{right_down(100, 100), true},
          {right_drag(112, 100), true},
          {right_drag(125, 110), true},
          {right_up(125, 110), true}},
         {"input-down:accepted", "start/2", "update/1", "cancel"},
         {MouseButton::Right}},
        {"39.9 points on the longer side is still a click",
         defaults,
         {{right_down(0, 0), true}, {right_drag(20, 39.9), true}, {right_up(39.9, 39.9), true}},
         {"input-down:accepted", "start/2", "cancel"},
         {MouseButton::Right}},
        {"40 points on the longer side is a gesture",
         defaults,
         {{right_down(0, 0), true}, {right_drag(40, 10), true}, {right_up(40, 10), true}},
         {"input-down:accepted", "start/2", "end", "stroke/3"},
         {}},
        {"a smallest gesture of 0 lets a small stroke through",
         snapshot_with(small_gestures(0.0)),
         {{right_down(0, 0), true}, {right_drag(20, 0), true}, {right_up(20, 20), true}},
         {"input-down:accepted", "start/2", "end", "stroke/3"},
         {}},
        {"even then a path too short to recognize is a click",
         snapshot_with(small_gestures(0.0)),
         {{right_down(0, 0), true}, {right_drag(20, 0), true}, {right_up(20, 0), true}},
         {"input-down:accepted", "start/2", "cancel"},
         {MouseButton::Right}},
        {"a larger smallest gesture makes a 60-point stroke a click",
         snapshot_with(small_gestures(80.0)),
         {{right_down(0, 0), true}, {right_drag(60, 0), true}, {right_up(60, 0), true}},
         {"input-down:accepted", "start/2", "cancel"},
         {MouseButton::Right}},
        {"each further drag sends one update with the current point",
         defaults,
         {{right_down(0, 0), true},
          {right_drag(5, 0), true},
          {right_drag(20, 0), true},
          {right_drag(30, 0), true},
          {right_drag(40, 0), true},
          {right_up(41, 0), true}},
         {"input-down:accepted", "start/3", "update/1", "update/1", "end", "stroke/6"},
         {}},
        {"a repeated drag sample adds nothing",
         defaults,
         {{right_down(0, 0), true}, {right_drag(5, 0), true}, {right_drag(5, 0), true}, {right_drag(13, 0), true}},
         {"input-down:accepted", "start/3"},
         {}},
        {"Escape cancels a started stroke; the release that follows passes",
         defaults,
         {{right_down(0, 0), true},
          {right_drag(20, 0), true},
          {event(MouseEventKind::EscapeDown), true},
          {right_up(20, 0), false}},
         {"input-down:accepted", "start/2", "cancel"},
         {}},
        {"a left click cancels a press that has not moved: no replay",
         defaults,
         {{right_down(0, 0), true}, {event(MouseEventKind::LeftDown), true}, {right_up(0, 0), false}},
         {"input-down:accepted", "cancel"},
         {}},
        {"a second press of the capture button is swallowed and ignored",
         defaults,
         {{right_down(0, 0), true}, {right_down(50, 50), true}, {right_up(0, 0), true}},
         {"input-down:accepted"},
         {MouseButton::Right}},
        {"other events pass while a capture is held",
         defaults,
         {{right_down(0, 0), true},
          {event(MouseEventKind::Other, 3, 3), false},
          {event(MouseEventKind::MiddleDragged, 30, 0), false},
          {event(MouseEventKind::FlagsChanged), false}},
         {"input-down:accepted"},
         {}},
        {"idle: releases, drags, left clicks and flag changes pass without output",
         defaults,
         {{right_up(0, 0), false},
          {right_drag(0, 0), false},
          {event(MouseEventKind::LeftDown), false},
          {event(MouseEventKind::EscapeDown), false},
          {event(MouseEventKind::FlagsChanged, 0, 0, kModifierShift), false}},
         {},
         {}},
        {"with a control trigger a plain right press passes untouched",
         control_and_shift,
         {{right_down(0, 0), false}, {right_up(0, 0), false}},
         {},
         {}},
        {"control + right draws a gesture",
         control_and_shift,
         {{right_down(0, 0, kModifierControl), true}, {right_drag(0, 50), true}, {right_up(0, 50), true}},
         {"input-down:accepted", "start/2", "end", "stroke/3"},
         {}},
        {"a small drawing stroke is drawn, never replayed",
         control_and_shift,
         {{right_down(0, 0, kModifierShift), true}, {right_drag(0, 15), true}, {right_up(0, 15), true}},
         {"input-down:accepted", "draw-start/2", "draw-end/1"},
         {}},
        {"shift + right produces the drawing phases",
         control_and_shift,
         {{right_down(0, 0, kModifierShift), true},
          {right_drag(0, 30), true},
          {right_drag(0, 40), true},
          {right_up(0, 45), true}},
         {"input-down:accepted", "draw-start/2", "draw-update/1", "draw-end/1"},
         {}},
        {"extra held modifiers make both triggers fail",
         control_and_shift,
         {{right_down(0, 0, kModifierControl | kModifierShift), false},
          {right_down(0, 0, kModifierControl | kModifierAlt), false}},
         {},
         {}},
        {"a drawing press that never moves is replayed",
         control_and_shift,
         {{right_down(7, 8, kModifierShift), true}, {right_up(7, 8), true}},
         {"input-down:accepted"},
         {MouseButton::Right}},
        {"the same trigger for gestures and drawing starts a gesture",
         snapshot_with(right_trigger({ModifierKey::Shift}), config::ScreenDrawingConfig{"right", {ModifierKey::Shift}}),
         {{right_down(0, 0, kModifierShift), true}, {right_drag(20, 0), true}},
         {"input-down:accepted", "start/2"},
         {}},
        {"a \"win\" trigger matches Super held alone, not Super with Shift",
         snapshot_with(right_trigger({ModifierKey::Win})),
         {{right_down(0, 0, kModifierSuper | kModifierShift), false}, {right_down(0, 0, kModifierSuper), true}},
         {"input-down:accepted"},
         {}},
        {"a middle trigger captures middle drags and replays a middle click",
         snapshot_with(middle_trigger()),
         {{right_down(0, 0), false},
          {event(MouseEventKind::MiddleDown, 5, 5), true},
          {right_drag(50, 5), false},
          {event(MouseEventKind::MiddleUp, 5, 5), true}},
         {"input-down:accepted"},
         {MouseButton::Middle}},
        {"a tap notice while idle is reported and passes",
         defaults,
         {{notice("watchdog"), false}},
         {"input-interrupted:watchdog"},
         {}},
        {"a tap notice during a started drawing ends it with draw-exit; the release then passes",
         control_and_shift,
         {{right_down(0, 0, kModifierShift), true},
          {right_drag(0, 20), true},
          {notice("timeout"), false},
          {right_up(0, 20), false}},
         {"input-down:accepted", "draw-start/2", "input-interrupted:timeout", "draw-exit"},
         {}},
        {"a tap notice before the stroke started sends no cancel and replays nothing",
         defaults,
         {{right_down(0, 0), true}, {notice("tap-recreated"), false}, {right_up(0, 0), false}},
         {"input-down:accepted", "input-interrupted:tap-recreated"},
         {}},
        {"paused: the press passes and is reported as blocked",
         defaults,
         {{right_down(0, 0), false}, {right_up(0, 0), false}},
         {"input-blocked:paused-excluded-or-editing"},
         {},
         true},
        {"an excluded frontmost application (any letter case) blocks the press",
         snapshot_with(right_trigger(), {}, {"/usr/share/applications/Editor.desktop"}),
         {{right_down(0, 0), false}},
         {"input-blocked:paused-excluded-or-editing"},
         {},
         false,
         "/USR/share/applications/editor.DESKTOP"},
        {"a frontmost application that is not excluded does not block",
         snapshot_with(right_trigger(), {}, {"/usr/share/applications/editor.desktop"}),
         {{right_down(0, 0), true}},
         {"input-down:accepted"},
         {},
         false,
         "/usr/share/applications/editor.desktop.bak"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new context, queue and capture for each row, since some rows end in the middle of a
        // capture and would disturb the next one.
        auto context = std::make_shared<FakeContext>();
        context->inputs.snapshot = std::make_shared<input::InputSnapshot>(c.snapshot);
        context->inputs.paused = c.paused;
        // Exclusion compares the whole path and ignores letter case. The row ending in ".bak"
        // shows that a longer path with the same beginning is not excluded.
        context->inputs.pressed_application = c.frontmost;
        auto queue = std::make_shared<CaptureQueue>();
        StrokeCapture capture(context, queue);
        for (size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE("step " + std::to_string(i));
            // Does not stop at a mismatch, so the remaining steps and the output comparison still
            // run and show how far the row went wrong.
            EXPECT_EQ(capture.handle(c.steps[i].event), c.steps[i].swallowed);
        }
        // Drained after the last step, so this checks the order across the whole row but not which
        // step sent which message.
        EXPECT_EQ(drain(*queue), c.outputs);
        // Rows with an empty list assert that no click was replayed, which matters after a cancel:
        // the user gave up the press, so no application should receive it.
        EXPECT_EQ(context->replays, c.replays);
    }
}

// The stroke is 20 by 50, large enough to be sent. The release must also clear the capture, or the
// next press would be taken for a second press during a held one and be ignored.
TEST(StrokeCapture, FinishedStrokeHoldsPressDragsAndReleaseAndLeavesTheStateIdle) {
    auto context = std::make_shared<FakeContext>();
    auto queue = std::make_shared<CaptureQueue>();
    StrokeCapture capture(context, queue);
    capture.handle(right_down(10, 10));
    capture.handle(right_drag(30, 10));
    capture.handle(right_drag(30, 60));
    capture.handle(right_up(30, 60));
    std::optional<FinishedStroke> stroke;
    // Progress messages precede the stroke in the queue, so they are popped and skipped.
    while (auto item = queue->try_pop())
        if (auto* finished = std::get_if<FinishedStroke>(&*item))
            stroke = *finished;
    ASSERT_TRUE(stroke);
    // The release repeats the last drag point and is kept all the same. Dropping exact repeats
    // applies to drags, so a finished stroke ends with its release point even when the pointer was
    // already there.
    const std::vector<GesturePoint> expected{{10, 10}, {30, 10}, {30, 60}, {30, 60}};
    EXPECT_EQ(stroke->points, expected);
    // Read after the release. Both flags, the points and the press point must all be back at their
    // idle values.
    const CaptureState state = capture.state();
    EXPECT_FALSE(state.active);
    EXPECT_FALSE(state.started);
    EXPECT_TRUE(state.points.empty());
    EXPECT_FALSE(state.press_point);
}

// The stroke carries the application its press landed on, read at the press: a change while it is drawn (the
// window under the pointer is another by the release) does not move it.
TEST(StrokeCapture, TheStrokeCarriesTheApplicationOfItsPress) {
    auto context = std::make_shared<FakeContext>();
    auto queue = std::make_shared<CaptureQueue>();
    StrokeCapture capture(context, queue);
    // Draws a stroke of 70 by 80 and switches the application right after the press. If the
    // capture read it again during a drag or at the release, the stroke would carry
    // "/x/other.desktop".
    const auto draw = [&] {
        capture.handle(right_down(10, 10));
        context->inputs.pressed_application = "/x/other.desktop";
        capture.handle(right_drag(80, 10));
        capture.handle(right_drag(80, 90));
        capture.handle(right_up(80, 90));
        // Stays empty if no stroke was sent, which the ASSERT after each call turns into a clear
        // failure.
        std::optional<FinishedStroke> stroke;
        while (auto item = queue->try_pop())
            if (auto* finished = std::get_if<FinishedStroke>(&*item))
                stroke = *finished;
        return stroke;
    };
    context->inputs.pressed_application = "/x/xterm.desktop";
    const auto over_xterm = draw();
    ASSERT_TRUE(over_xterm);
    EXPECT_EQ(over_xterm->application, "/x/xterm.desktop");
    // Has to be set again because the first draw left the other application in the inputs.
    context->inputs.pressed_application = std::nullopt;
    const auto over_unknown = draw();
    ASSERT_TRUE(over_unknown);
    // Unknown at the press stays unknown, even though an application could be read while the
    // stroke was drawn.
    EXPECT_EQ(over_unknown->application, std::nullopt);
}

// A side button as the trigger: its press starts a capture, a click of it is replayed as that button, and a
// right press then passes.
TEST(StrokeCapture, ASideButtonCanBeTheTrigger) {
    auto context = std::make_shared<FakeContext>();
    auto queue = std::make_shared<CaptureQueue>();
    config::TriggerConfig trigger;
    trigger.mouse_button = "forward";
    context->inputs.snapshot = std::make_shared<const input::InputSnapshot>(snapshot_with(trigger));
    StrokeCapture capture(context, queue);
    // Choosing another button replaces the default one, so the right press is no longer captured.
    EXPECT_FALSE(capture.handle(right_down(10, 10)));
    EXPECT_TRUE(capture.handle(event(MouseEventKind::ForwardDown, 10, 10)));
    EXPECT_TRUE(capture.handle(event(MouseEventKind::ForwardUp, 10, 10)));
    EXPECT_EQ(context->replays, std::vector<Replay>{MouseButton::Forward});
    EXPECT_FALSE(capture.handle(event(MouseEventKind::BackDown, 10, 10))) << "the other side button is no trigger";

    // A second capture on the same object shows that the replayed click left it idle.
    EXPECT_TRUE(capture.handle(event(MouseEventKind::ForwardDown, 10, 10)));
    EXPECT_TRUE(capture.handle(event(MouseEventKind::ForwardDragged, 80, 10)));
    EXPECT_TRUE(capture.handle(event(MouseEventKind::ForwardDragged, 80, 90)));
    // It is passed on and also adds no point, which the count below confirms: press, two drags and
    // release make 4.
    EXPECT_FALSE(capture.handle(right_drag(90, 90))) << "another button's drag is not the stroke's";
    EXPECT_TRUE(capture.handle(event(MouseEventKind::ForwardUp, 80, 90)));
    const auto outputs = drain(*queue);
    // back on an empty vector is undefined, so an empty result must stop the test here.
    ASSERT_FALSE(outputs.empty());
    EXPECT_EQ(outputs.back(), "stroke/4");
    // The one replay belongs to the earlier click. The finished stroke must not add another.
    EXPECT_EQ(context->replays.size(), 1u);
}

// Without a snapshot, a plain right press starts a gesture and Shift with right starts a drawing,
// while Control with right matches neither.
TEST(StrokeCapture, NullSnapshotUsesTheDefaultTriggers) {
    auto context = std::make_shared<FakeContext>();
    auto queue = std::make_shared<CaptureQueue>();
    StrokeCapture capture(context, queue);
    EXPECT_TRUE(capture.handle(right_down(0, 0)));
    // Ends the first capture. If it were still held, the next right press would be swallowed as a
    // second press and the Control check would fail.
    capture.handle(right_up(0, 0));
    EXPECT_FALSE(capture.handle(right_down(0, 0, kModifierControl)));
    EXPECT_TRUE(capture.handle(right_down(0, 0, kModifierShift)));
    // The mode is fixed at the press already, before any movement.
    EXPECT_EQ(capture.state().mode, CaptureMode::ScreenDrawing);
}

// The first call on an empty list stores the press point and then the current one. The second call
// changes nothing, because its point equals the last one stored.
TEST(RecordCapturePoint, StartsWithThePressPointAndDropsExactRepeats) {
    std::vector<GesturePoint> points;
    record_capture_point(points, {1, 1}, {2, 2});
    record_capture_point(points, {1, 1}, {2, 2});
    const std::vector<GesturePoint> expected{{1, 1}, {2, 2}};
    EXPECT_EQ(points, expected);

    const double nan = std::nan("");
    // NaN compares unequal even to itself, so the repeat test never matches and both calls add a
    // point: 2 + 2 = 4.
    record_capture_point(points, {1, 1}, {nan, 0});
    record_capture_point(points, {1, 1}, {nan, 0});
    EXPECT_EQ(points.size(), 4u) << "NaN never equals the last point";
}

// Thinning bounds the memory of a capture that is held for very long. It spaces the points evenly
// along the path and keeps both ends, so the shape survives.
TEST(RecordCapturePoint, ThinsLongStrokesToEvenlySpacedPoints) {
    std::vector<GesturePoint> points;
    // 8192 calls plus the press point give 8193 points, the first count above the limit, so
    // thinning happens within the last call.
    for (int i = 1; i <= 8192; ++i)
        record_capture_point(points, {0, 0}, {double(i), 0});
    EXPECT_EQ(points.size(), 4096u) << "8193 points are thinned";
    EXPECT_EQ(points.front(), (GesturePoint{0, 0}));
    // Allows for rounding, since the remaining points are computed along the path rather than
    // picked from the recorded ones.
    EXPECT_NEAR(points.back().x, 8192.0, 1e-6);
    // 4096 points leave 4095 gaps over a length of 8192, so each gap is about 2.0005.
    EXPECT_NEAR(points[1].x - points[0].x, 8192.0 / 4095.0, 1e-6);

    std::vector<GesturePoint> exact;
    // One call fewer: 8191 points plus the press point make exactly 8192, which is still within
    // the limit.
    for (int i = 1; i < 8192; ++i)
        record_capture_point(exact, {0, 0}, {double(i), 0});
    EXPECT_EQ(exact.size(), 8192u) << "8192 points stay";
}

}  // namespace
}  // namespace vortixa::input
