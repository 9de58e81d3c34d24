/*
 * Answers geometric questions about a list of displays, working only on the list passed in and
 * giving nothing when it is empty.
 */
#include "common/display.h"

#include <algorithm>

namespace vortixa {

std::optional<Rect> frame_at(const std::vector<DisplayInfo>& displays, Point point) {
    if (displays.empty())
        return std::nullopt;
    for (const auto& display : displays) {
        const Rect& frame = display.frame;
        // Half-open ranges give a shared edge to one display: with frames 0 to 1920 and 1920 to
        // 3840, x = 1920 belongs to the second.
        if (point.x >= frame.x && point.x < frame.x + frame.width && point.y >= frame.y &&
            point.y < frame.y + frame.height)
            return frame;
    }
    return displays.front().frame;
}

std::optional<Rect> primary_frame(const std::vector<DisplayInfo>& displays) {
    const auto primary =
        std::find_if(displays.begin(), displays.end(), [](const DisplayInfo& display) { return display.primary; });
    if (primary != displays.end())
        return primary->frame;
    if (displays.empty())
        return std::nullopt;
    return displays.front().frame;
}

std::optional<Rect> desktop_bounds(const std::vector<DisplayInfo>& displays) {
    if (displays.empty())
        return std::nullopt;
    double left = displays.front().frame.x;
    double top = displays.front().frame.y;
    // Starts as an empty box at the first corner, which the loop widens. Frames at x = 0, width
    // 1920, and x = -1280, width 1280, give left -1280, right 1920, width 3200.
    double right = left;
    double bottom = top;
    for (const auto& display : displays) {
        left = std::min(left, display.frame.x);
        top = std::min(top, display.frame.y);
        right = std::max(right, display.frame.x + display.frame.width);
        bottom = std::max(bottom, display.frame.y + display.frame.height);
    }
    return Rect{left, top, right - left, bottom - top};
}

}  // namespace vortixa
