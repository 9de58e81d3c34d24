#include "overlay/drawing_toolbar.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace vortixa::overlay {

Result<DrawingPen> checked_drawing_pen(std::string colour, double width) {
    const bool hex = colour.size() == 7 && colour[0] == '#' &&
                     std::all_of(colour.begin() + 1, colour.end(), [](char c) { return std::isxdigit(c) != 0; });
    if (colour != "gradient" && !hex)
        return make_error("Unknown pen colour");
    if (!std::isfinite(width) || width < kThinnestPen || width > kWidestPen)
        return make_error("Pen width must be between 2 and 24");
    return DrawingPen{std::move(colour), width};
}

gesture::GesturePoint toolbar_origin(const std::optional<Rect>& display) {
    // Without a display, where it would go on the commonest one, 1920 × 1080.
    if (!display)
        return toolbar_origin(Rect{0, 0, 1920, 1080});
    return {display->x + (display->width - kToolbarWidth) / 2.0, display->y + display->height - 78.0};
}

}  // namespace vortixa::overlay
