#include "overlay/overlay_geometry.h"

namespace vortixa::overlay {

std::optional<Rect> frame_for_point(const std::vector<Rect>& displays, gesture::GesturePoint point) {
    if (displays.empty())
        return std::nullopt;
    for (const auto& frame : displays) {
        if (point.x >= frame.x && point.x < frame.x + frame.width && point.y >= frame.y &&
            point.y < frame.y + frame.height)
            return frame;
    }
    return displays.front();
}

}  // namespace vortixa::overlay
