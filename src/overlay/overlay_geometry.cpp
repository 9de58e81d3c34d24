/*
 * Turns display frames into overlay rectangles: the area to cover, the one frame the card goes on,
 * and each surface's offset inside that area. The functions keep no state, and both placements go
 * through one helper that swaps in the fallback for area and home together, never for one alone.
 */
#include "overlay/overlay_geometry.h"

namespace vortixa::overlay {
namespace {

OverlayPlacement placement_with_home(const std::vector<DisplayInfo>& displays, std::optional<Rect> home) {
    const auto area = desktop_bounds(displays);
    if (!area || !home)
        return {kFallbackFrame, kFallbackFrame};
    return {*area, *home};
}

}  // namespace

OverlayPlacement placement_at(const std::vector<DisplayInfo>& displays, Point at) {
    return placement_with_home(displays, frame_at(displays, at));
}

OverlayPlacement initial_placement(const std::vector<DisplayInfo>& displays) {
    return placement_with_home(displays, primary_frame(displays));
}

Rect relative_to(const Rect& home, Point origin) {
    return {home.x - origin.x, home.y - origin.y, home.width, home.height};
}

// Frames at x -1280 and x 0 give a cover starting at x -1280 and origins at x 0 and 1280.
OverlayCover overlay_cover(const std::vector<Rect>& frames) {
    if (frames.empty())
        return {};
    std::vector<DisplayInfo> displays;
    for (const auto& frame : frames)
        displays.push_back({frame, 1.0, false, ""});
    // The unchecked dereference relies on the early return for an empty list.
    const Rect covered = *desktop_bounds(displays);
    OverlayCover cover{covered, {}};
    for (const auto& frame : frames)
        cover.origins.push_back({frame.x - covered.x, frame.y - covered.y});
    return cover;
}

}  // namespace vortixa::overlay
