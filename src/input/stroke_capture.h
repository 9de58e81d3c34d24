#pragma once

#include "common/blocking_queue.h"
#include "common/mouse_button.h"
#include "input/capture_state.h"
#include "input/input_snapshot.h"
#include "input/mouse_event.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace vortixa::input {

using CaptureQueue = BlockingQueue<CaptureOutput>;

/// What the capture logic needs to know at a trigger press. Everything in it must be available without waiting:
/// no configuration lock (held across file writes), no disk, no round trip to the display server.
struct PressInputs {
    /// The published input snapshot; null means the defaults (right button, no modifiers, distance 12, drawing
    /// with right + shift) and no exclusions.
    std::shared_ptr<const input::InputSnapshot> snapshot;
    bool paused = false;
    /// Gesture editing is on and the press landed on Vortixa's own window (the focused one when the window under
    /// the pointer is not known): the press belongs to the page.
    bool self_active = false;
    /// The desktop entry of the application the press landed on: the one owning the window under the pointer,
    /// else the focused one (cached); none when unknown, which excludes nothing.
    std::optional<std::string> pressed_application;
};

/// True when a trigger press must pass untouched: paused, editing in Vortixa's own window, or the application the
/// press landed on listed as excluded (whole path, ASCII letters compared without case).
bool is_capture_blocked(const PressInputs& inputs);

/// The application side of the capture logic.
class CaptureContext {
public:
    virtual ~CaptureContext() = default;
    /// Listener thread, at every press of a button that can be a trigger (right, middle, the side buttons); `window` is
    /// the press's own top-level window
    /// (`MouseEvent::window`, 0: unknown). Must never wait.
    virtual PressInputs read_press_inputs(std::uint64_t window) = 0;
    /// Gives a press that never became a gesture back to the system as an ordinary click of `button` where it was
    /// pressed (the backend knows where): one that never moved `minimum_distance`, or whose gesture stroke ended
    /// smaller than the trigger's smallest gesture (its path shorter than recognition needs, or its bounding box
    /// smaller on its longer side). Must return at once (the click is posted from another thread), and the
    /// posted events must never come back into the capture logic.
    virtual void replay_click(MouseButton button) = 0;
};

/// The capture state machine behind its own mutex: turns listener events into capture messages and strokes.
/// Create one per listener pass, so a new pass starts idle.
class StrokeCapture {
public:
    StrokeCapture(std::shared_ptr<CaptureContext> context, std::shared_ptr<CaptureQueue> queue);

    /// Feeds one event; answers whether to swallow it. Listener thread; never waits for anything but the
    /// capture's own mutex. After an unexpected failure inside, the capture is damaged and every event passes.
    bool handle(const MouseEvent& event);

    /// A copy of the state, for tests.
    CaptureState state() const;

private:
    bool handle_locked(const MouseEvent& event, std::unique_lock<std::mutex>& lock);
    bool handle_press(const MouseEvent& event, MouseButton button);
    void send(CaptureOutput output);

    std::shared_ptr<CaptureContext> m_context;
    std::shared_ptr<CaptureQueue> m_queue;
    mutable std::mutex m_mutex;
    CaptureState m_state;
    std::atomic<bool> m_damaged{false};
};

/// A listener callback over a fresh capture state.
MouseCallback make_mouse_callback(std::shared_ptr<CaptureContext> context, std::shared_ptr<CaptureQueue> queue);

}  // namespace vortixa::input
