#pragma once

#include "common/mouse_button.h"
#include "gesture/gesture_point.h"
#include "input/mouse_listener.h"
#include "linux/evdev/held_modifiers.h"
#include "linux/evdev/relative_pointer.h"
#include "linux/evdev/shortcut_chords.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace vortixa::evdev {

/// The mouse below the compositor: every mouse with a right or middle button is grabbed (EVIOCGRAB) and passed
/// through a virtual twin, frame by frame, with the gesture logic deciding about its trigger presses
/// (`PassThrough`); keyboards are read without a grab for the modifiers, Escape and the global shortcuts' chords.
/// Devices are found at the start and as they come and go. A device another program holds is reported and left
/// alone; a mouse with a button down is grabbed once it has none, so the compositor never keeps a press whose release
/// it would not see.
///
/// Escape during a stroke is let through to the focused window as well: keyboards are never grabbed, since a grab
/// taken or let go while keys are down leaves them stuck or repeating in the compositor, and passing keyboards
/// through twins would put every keystroke behind this process.
///
/// A watchdog lets the grabs go when the forwarding thread has not come round for `watchdog_limit` while input
/// waits (the mice then reach the compositor directly), and the thread takes them again when it comes back,
/// first ending the gesture and dropping what came in meanwhile.
class EvdevInputSource final : public input::MouseEventSource {
public:
    struct Options {
        std::chrono::milliseconds watchdog_limit{200};
        /// Where status lines go (devices taken, held by others, the watchdog); standard error by default.
        std::function<void(const std::string&)> report;
        /// Escape went down on a keyboard while no press is held; on the forwarding thread, must return at once.
        std::function<void()> escape_outside_stroke;
    };

    EvdevInputSource();
    explicit EvdevInputSource(Options options);
    ~EvdevInputSource() override;
    EvdevInputSource(const EvdevInputSource&) = delete;
    EvdevInputSource& operator=(const EvdevInputSource&) = delete;

    /// Runs the pass-through until `stop` or until it cannot run (no access: an `ErrorCode::Unavailable` whose
    /// message says what is missing and how to fix it; the listener tries again, so access granted later starts
    /// gestures without a restart). On leaving, everything the twins hold is released and the grabs are let go.
    Error listen(const input::MouseCallback& callback, std::stop_token stop) override;

    /// Any thread, returns at once: a click of `button` where the pointer is, for a press that became no stroke.
    /// Written after the frame being handled, on the mouse that held the press back.
    void replay_click(MouseButton button);

    /// Any thread: where the desktop says the pointer is, in desktop logical coordinates (strokes continue from
    /// it), or was at `time` (the desktop's event time, see `RelativePointer::place_at`), and the desktop's bounds.
    void place_pointer(gesture::GesturePoint at, std::optional<std::uint32_t> time = std::nullopt);
    void set_desktop_bounds(std::optional<RelativePointer::Bounds> bounds);

    /// The modifier keys held on the keyboards, for the shortcut keyboard.
    std::shared_ptr<const HeldModifiers> held_modifiers() const { return m_held; }
    /// The global shortcuts matched on the keyboards while the pass runs.
    std::shared_ptr<ShortcutChords> shortcut_chords() const { return m_chords; }

private:
    class Session;

    Options m_options;
    std::shared_ptr<HeldModifiers> m_held = std::make_shared<HeldModifiers>();
    std::shared_ptr<ShortcutChords> m_chords = std::make_shared<ShortcutChords>();

    std::mutex m_mutex;  // guards what other threads hand to the forwarding thread
    std::vector<std::uint16_t> m_replays;
    std::optional<std::pair<gesture::GesturePoint, std::optional<std::uint32_t>>> m_placed;
    std::optional<RelativePointer::Bounds> m_bounds;  // kept for every pass
    bool m_bounds_changed = false;
    int m_wake_fd = -1;  // the running session's, under m_mutex
};

}  // namespace vortixa::evdev
