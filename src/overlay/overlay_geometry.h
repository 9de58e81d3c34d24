#pragma once

#include "common/rect.h"

namespace vortixa::overlay {

/// The frame used when no display can be found: 1920 × 1080 at (0, 0).
inline constexpr Rect kFallbackFrame{0.0, 0.0, 1920.0, 1080.0};

}  // namespace vortixa::overlay
