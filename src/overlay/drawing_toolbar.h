#pragma once

#include "common/result.h"
#include "gesture/gesture_point.h"
#include "overlay/overlay_geometry.h"

#include <optional>
#include <string>

namespace vortixa::overlay {

/// The toolbar's inner size in logical points: a row of pen colours, pen widths, undo, and clear and exit.
inline constexpr double kToolbarWidth = 336.0;
inline constexpr double kToolbarHeight = 50.0;

/// What the next drawn strokes are painted with: `colour` "gradient" (the sky-blue-to-violet ink) or "#rrggbb",
/// `width` the core line's width in CSS pixels.
struct DrawingPen {
    std::string colour = "gradient";
    double width = 4.5;

    friend bool operator==(const DrawingPen&, const DrawingPen&) = default;
};

inline constexpr double kThinnestPen = 2.0;
inline constexpr double kWidestPen = 24.0;

/// The pen a page asked for, checked: "Unknown pen colour" or "Pen width must be between 2 and 24".
Result<DrawingPen> checked_drawing_pen(std::string colour, double width);

/// Where a new toolbar goes: centred on `display`, its top 78 points above the display's bottom edge; without a
/// display, as on a 1920 × 1080 one at the origin.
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
