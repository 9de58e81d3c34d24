#pragma once

#include "common/rect.h"
#include "gesture/gesture_point.h"

#include <optional>
#include <vector>

namespace vortixa::overlay {

/// The frame used when no display can be found: 1920 × 1080 at (0, 0).
inline constexpr Rect kFallbackFrame{0.0, 0.0, 1920.0, 1080.0};

/// The first display frame containing `point` (left and top edges inside, right and bottom edges outside); the
/// first display when none contains it; none without displays.
std::optional<Rect> frame_for_point(const std::vector<Rect>& displays, gesture::GesturePoint point);

}  // namespace vortixa::overlay
