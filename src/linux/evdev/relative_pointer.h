#pragma once

#include "gesture/gesture_point.h"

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

    void set_bounds(std::optional<Bounds> bounds);
    /// A position the desktop reported; later motion continues from it.
    void place(gesture::GesturePoint at);
    void move(int dx, int dy);
    gesture::GesturePoint position() const { return m_position; }

private:
    void clamp();

    gesture::GesturePoint m_position{0, 0};
    std::optional<Bounds> m_bounds;
    bool m_placed = false;
};

}  // namespace vortixa::evdev
