#pragma once

#include "gesture/gesture_point.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>

namespace vortixa::evdev {

/// The pointer's position in desktop logical coordinates as the gesture logic needs it, from what evdev gives:
/// relative motion only. It starts from the last position the desktop reported (`place`; the centre of the
/// desktop until one arrives) and follows the devices' motion one to one, which is exact while the compositor
/// moves the pointer one logical pixel per count (no acceleration, as with a flat profile at speed 0), and keeps
/// a stroke's shape otherwise. Kept inside the desktop's bounds when they are known, as the compositor keeps the
/// pointer.
class RelativePointer {
public:
    struct Bounds {
        double left = 0;
        double top = 0;
        double right = 0;   ///< exclusive
        double bottom = 0;  ///< exclusive
    };

    /// Milliseconds of CLOCK_MONOTONIC, truncated to 32 bits: the clock of a Wayland compositor's pointer event
    /// times (libinput's), read as each motion is followed.
    using Clock = std::function<std::uint32_t()>;

    RelativePointer();
    explicit RelativePointer(Clock clock) : m_clock(std::move(clock)) {}

    void set_bounds(std::optional<Bounds> bounds);
    /// A position the desktop reported; later motion continues from it.
    void place(gesture::GesturePoint at);
    /// Where the desktop put the pointer at `time` (its event's time), reported after the motion since then was
    /// followed: that motion stays on top of it, so a late report corrects only the drift and never moves the
    /// pointer back along its way.
    void place_at(gesture::GesturePoint at, std::uint32_t time);
    void move(int dx, int dy);
    gesture::GesturePoint position() const { return m_position; }

private:
    struct Sample {
        std::uint32_t time = 0;
        gesture::GesturePoint position;
    };

    void clamp();

    Clock m_clock;
    /// The positions after the latest moves, oldest first, for `place_at`.
    std::deque<Sample> m_recent;
    gesture::GesturePoint m_position{0, 0};
    std::optional<Bounds> m_bounds;
    bool m_placed = false;
};

}  // namespace vortixa::evdev
