/*
 * Runs a state machine that turns mouse events into queued progress messages and finished strokes,
 * and decides whether each event is swallowed. While idle, an unblocked press that matches the
 * gesture or drawing trigger makes the state active. Drags then add points until the pointer is
 * far enough from the press to start a stroke, and the release queues the stroke, ends the drawing
 * or gives the press back as a click. One mutex guards the state and is released before a click is
 * replayed or a stroke is queued.
 */
#include "input/stroke_capture.h"

#include "common/text.h"
#include "gesture/stroke_normalization.h"
#include "input/modifiers.h"

#include <algorithm>
#include <cmath>

namespace vortixa::input {

namespace {

using gesture::GesturePoint;

struct ButtonKinds {
    MouseEventKind down;
    MouseEventKind dragged;
    MouseEventKind up;
};

ButtonKinds kinds_of(MouseButton button) {
    switch (button) {
    case MouseButton::Middle:
        return {MouseEventKind::MiddleDown, MouseEventKind::MiddleDragged, MouseEventKind::MiddleUp};
    case MouseButton::Back: return {MouseEventKind::BackDown, MouseEventKind::BackDragged, MouseEventKind::BackUp};
    case MouseButton::Forward:
        return {MouseEventKind::ForwardDown, MouseEventKind::ForwardDragged, MouseEventKind::ForwardUp};
    // Left has no dragged or up kind in MouseEventKind, so it shares the right button's kinds.
    case MouseButton::Left:
    case MouseButton::Right: break;
    }
    return {MouseEventKind::RightDown, MouseEventKind::RightDragged, MouseEventKind::RightUp};
}

/// The trigger button a press is of; none for a press that can be no trigger.
std::optional<MouseButton> pressed_trigger_button(MouseEventKind kind) {
    switch (kind) {
    case MouseEventKind::RightDown: return MouseButton::Right;
    case MouseEventKind::MiddleDown: return MouseButton::Middle;
    case MouseEventKind::BackDown: return MouseButton::Back;
    case MouseEventKind::ForwardDown: return MouseButton::Forward;
    default: return std::nullopt;
    }
}

CapturePhase phase_for(CaptureMode mode, CapturePhase gesture_phase, CapturePhase drawing_phase) {
    return mode == CaptureMode::ScreenDrawing ? drawing_phase : gesture_phase;
}

/// A finished stroke that cannot be a gesture: a path too short to recognize, or a bounding box smaller than the
/// trigger's smallest gesture on its longer side. Such a press was a click whose hand moved.
bool is_slipped_click(const std::vector<GesturePoint>& points, const GestureTrigger& trigger) {
    double length = 0.0;
    // Needs at least one point, since front() on an empty vector is undefined; the caller has just
    // appended the release location.
    double min_x = points.front().x, max_x = min_x, min_y = points.front().y, max_y = min_y;
    for (std::size_t i = 1; i < points.size(); ++i) {
        length += std::hypot(points[i].x - points[i - 1].x, points[i].y - points[i - 1].y);
        min_x = std::min(min_x, points[i].x);
        max_x = std::max(max_x, points[i].x);
        min_y = std::min(min_y, points[i].y);
        max_y = std::max(max_y, points[i].y);
    }
    // Negated comparisons: a stroke with a NaN coordinate goes on to recognition, which rejects it as it always has.
    if (!(length >= gesture::MIN_PATH_LENGTH) && std::isfinite(length))
        return true;
    // Only the longer side counts: with a smallest size of 20, a 30 by 5 stroke measures 30 and
    // passes, while a 15 by 15 one is a click.
    const double size = trigger.minimum_gesture_size.value_or(config::kDefaultMinimumGestureSize);
    return std::max(max_x - min_x, max_y - min_y) < size;
}

}  // namespace

bool is_capture_blocked(const PressInputs& inputs) {
    if (inputs.paused || inputs.self_active)
        return true;
    if (!inputs.pressed_application || !inputs.snapshot)
        return false;
    for (const auto& excluded : inputs.snapshot->excluded_application_paths)
        if (equals_ignoring_ascii_case(excluded, *inputs.pressed_application))
            return true;
    return false;
}

StrokeCapture::StrokeCapture(std::shared_ptr<CaptureContext> context, std::shared_ptr<CaptureQueue> queue)
    : m_context(std::move(context)), m_queue(std::move(queue)) {}

CaptureState StrokeCapture::state() const {
    std::lock_guard lock(m_mutex);
    return m_state;
}

void StrokeCapture::send(CaptureOutput output) { m_queue->push(std::move(output)); }

bool StrokeCapture::handle(const MouseEvent& event) {
    // Nothing clears this flag, so a damaged capture stays out of the way until a new
    // StrokeCapture replaces it.
    if (m_damaged.load())
        return false;
    try {
        // Passed on by reference so that handle_locked can unlock early; the unique_lock then
        // knows not to unlock again on return.
        std::unique_lock lock(m_mutex);
        return handle_locked(event, lock);
    } catch (...) {
        // The state may be half changed; letting every later event pass keeps the desktop usable.
        m_damaged.store(true);
        return false;
    }
}

bool StrokeCapture::handle_press(const MouseEvent& event, MouseButton button) {
    const PressInputs inputs = m_context->read_press_inputs(event.window);
    // The state stays idle here, so the drags and the release that follow this press pass through
    // as well.
    if (is_capture_blocked(inputs)) {
        send(progress_event(CapturePhase::InputBlocked));
        return false;
    }
    static const input::InputSnapshot defaults = input::InputSnapshot::from_config(config::AppConfig{});
    const input::InputSnapshot& snapshot = inputs.snapshot ? *inputs.snapshot : defaults;
    const ModifierSet pressed = modifiers_from_flags(event.flags);
    CaptureMode mode = CaptureMode::None;
    // The gesture trigger is tested first and wins when both triggers have the same button and
    // modifiers.
    if (button == snapshot.trigger.button && modifiers_are_pressed(snapshot.trigger.modifiers, pressed))
        mode = CaptureMode::Gesture;
    else if (button == snapshot.drawing_trigger.button &&
             modifiers_are_pressed(snapshot.drawing_trigger.modifiers, pressed))
        mode = CaptureMode::ScreenDrawing;
    if (mode == CaptureMode::None)
        return false;

    send(progress_event(CapturePhase::InputDownAccepted));
    m_state.active = true;
    m_state.started = false;
    m_state.mode = mode;
    m_state.press_point = GesturePoint{event.x, event.y};
    m_state.points.clear();
    // Copied for the whole press, so a configuration published mid-stroke cannot change the
    // distance or the button whose release ends it.
    m_state.trigger = snapshot.trigger;
    m_state.trigger.button = button;
    m_state.application = inputs.pressed_application;
    return true;
}

bool StrokeCapture::handle_locked(const MouseEvent& event, std::unique_lock<std::mutex>& lock) {
    if (event.kind == MouseEventKind::InputInterrupted) {
        GestureProgressEvent interrupted = progress_event(CapturePhase::InputInterrupted);
        interrupted.notice = event.notice;
        send(std::move(interrupted));
        // Saved before the reset below wipes them; the closing message is due only if a start
        // message went out.
        const bool was_started = m_state.started;
        const CaptureMode mode = m_state.mode;
        m_state = CaptureState{};
        if (was_started)
            send(progress_event(phase_for(mode, CapturePhase::Cancel, CapturePhase::DrawExit)));
        return false;
    }

    if (!m_state.active) {
        const auto button = pressed_trigger_button(event.kind);
        if (!button)
            return false;
        return handle_press(event, *button);
    }

    const ButtonKinds capture = kinds_of(m_state.trigger.button);
    const GesturePoint location{event.x, event.y};
    // A second press of the captured button is swallowed without restarting the stroke.
    if (event.kind == capture.down)
        return true;

    if (event.kind == MouseEventKind::LeftDown || event.kind == MouseEventKind::EscapeDown) {
        // The mode is read before it is cleared, because it selects between Cancel and DrawExit.
        // Unlike an interruption, this sends the message even when the stroke had not started.
        const CaptureMode mode = m_state.mode;
        m_state.active = false;
        m_state.started = false;
        m_state.mode = CaptureMode::None;
        m_state.press_point.reset();
        m_state.points.clear();
        send(progress_event(phase_for(mode, CapturePhase::Cancel, CapturePhase::DrawExit)));
        return true;
    }

    if (event.kind == capture.dragged) {
        const GesturePoint press = m_state.press_point.value_or(location);
        record_capture_point(m_state.points, press, location);
        if (m_state.started) {
            send(progress_event(phase_for(m_state.mode, CapturePhase::Update, CapturePhase::DrawUpdate), {location}));
        } else if (std::hypot(location.x - press.x, location.y - press.y) >= m_state.trigger.minimum_distance) {
            // The distance is a straight line from the press, not the path length. With a minimum
            // of 12, a drag of (8, 8) is about 11.3 and waits, while (9, 9) is about 12.7 and
            // starts. The start message carries the points gathered so far; later updates carry
            // one location each.
            m_state.started = true;
            send(progress_event(phase_for(m_state.mode, CapturePhase::Start, CapturePhase::DrawStart), m_state.points));
        }
        return true;
    }

    if (event.kind == capture.up) {
        const CaptureMode mode = m_state.mode;
        m_state.active = false;
        m_state.mode = CaptureMode::None;
        m_state.press_point.reset();
        if (m_state.started && mode == CaptureMode::Gesture) {
            m_state.started = false;
            // The release location always joins the stroke, which also guarantees the check below
            // a non-empty list.
            m_state.points.push_back(location);
            if (is_slipped_click(m_state.points, m_state.trigger)) {
                // Given back as the click it was, like a press that never moved; the trail is taken away.
                m_state.points.clear();
                send(progress_event(CapturePhase::Cancel));
                const MouseButton button = m_state.trigger.button;
                // Unlocked so that the context is not called under the capture's mutex; the button
                // was copied first because the state must not be read after this.
                lock.unlock();
                m_context->replay_click(button);
                return true;
            }
            FinishedStroke stroke{std::move(m_state.points), std::move(m_state.application)};
            // A moved-from vector has unspecified contents, so it is set to empty explicitly.
            m_state.points = {};
            // Queued before the stroke itself, so the end of the trail precedes the recognition
            // input in the queue.
            send(progress_event(CapturePhase::End));
            lock.unlock();
            send(std::move(stroke));
            return true;
        }
        // Only drawings get here. They have no size check and hand over no stroke, so even a tiny
        // one ends with DrawEnd.
        if (m_state.started) {
            m_state.started = false;
            m_state.points.clear();
            send(progress_event(CapturePhase::DrawEnd, {location}));
            return true;
        }
        // The press never reached the minimum distance, so in either mode it goes back as a click
        // and no progress message is sent.
        m_state.points.clear();
        const MouseButton button = m_state.trigger.button;
        lock.unlock();
        m_context->replay_click(button);
        return true;
    }

    // Other events pass during a capture, among them plain moves and modifier changes, so letting
    // go of a modifier does not end the stroke.
    return false;
}

MouseCallback make_mouse_callback(std::shared_ptr<CaptureContext> context, std::shared_ptr<CaptureQueue> queue) {
    // Held by shared pointer because std::function needs a copyable target and a mutex cannot be
    // copied; copies of the callback share one state.
    auto capture = std::make_shared<StrokeCapture>(std::move(context), std::move(queue));
    return [capture](const MouseEvent& event) { return capture->handle(event); };
}

}  // namespace vortixa::input
