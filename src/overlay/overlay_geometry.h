#pragma once

#include "gesture/gesture_point.h"

#include <optional>
#include <vector>

namespace vortixa::overlay {

/// A rectangle in global logical points (top-left origin, y downwards): a display's frame, or the overlay's.
struct OverlayRect {
    double x = 0.0;
    double y = 0.0;
    double width = 0.0;
    double height = 0.0;

    friend bool operator==(const OverlayRect&, const OverlayRect&) = default;
};

/// The frame used when no display can be found: 1920 × 1080 at (0, 0).
inline constexpr OverlayRect kFallbackFrame{0.0, 0.0, 1920.0, 1080.0};

/// The first display frame containing `point` (left and top edges inside, right and bottom edges outside); the
/// first display when none contains it; none without displays.
std::optional<OverlayRect> frame_for_point(const std::vector<OverlayRect>& displays, gesture::GesturePoint point);

}  // namespace vortixa::overlay
