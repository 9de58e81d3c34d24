#pragma once

#include "common/result.h"
#include "gesture/gesture_point.h"
#include "overlay/overlay_geometry.h"

#include <optional>

namespace vortixa::overlay {

/// The toolbar's inner size in logical points.
inline constexpr double kToolbarWidth = 56.0;
inline constexpr double kToolbarHeight = 50.0;

/// Where a new toolbar goes: centred on `display`, its top 78 points above the display's bottom edge; (932, 1002)
/// without a display.
gesture::GesturePoint toolbar_origin(const std::optional<Rect>& display);

/// The screen-drawing toolbar window "screen-drawing-toolbar". Main thread only.
class DrawingToolbar {
public:
    virtual ~DrawingToolbar() = default;
    /// Creates the toolbar on first use at `toolbar_origin(display)` and shows it; an existing toolbar keeps its
    /// position. Answers the window system's error text.
    virtual Result<void> show(const std::optional<Rect>& display) = 0;
    /// Hides the toolbar if it exists.
    virtual void hide() = 0;
};

}  // namespace vortixa::overlay
