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

}  // namespace vortixa::overlay
