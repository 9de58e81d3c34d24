#include "screen_corners/corner_geometry.h"

#include <algorithm>
#include <cmath>

namespace vortixa::screen_corners {

double clamp_radius(double radius) {
    if (!std::isfinite(radius))
        return kDefaultRadius;
    return std::clamp(radius, 0.0, kMaximumRadius);
}

namespace {

/// How many pixels of row `row` (0 at the display's edge) lie outside a quarter circle of radius `r` pixels whose
/// centre is `r` pixels in from both edges.
int outside_pixels(int r, int row) {
    const double dy = r - (row + 0.5);
    // The circle crosses the row's centre line at x = r - sqrt(r² - dy²); pixels whose centre lies before it count.
    const double crossing = r - std::sqrt(std::max(0.0, double(r) * r - dy * dy));
    return std::clamp(static_cast<int>(std::ceil(crossing - 0.5)), 0, r);
}

}  // namespace

std::vector<CornerPiece> corner_pieces(const DisplayInfo& display, double radius) {
    const double logical = std::min({radius, display.frame.width / 2.0, display.frame.height / 2.0});
    const double scale = display.scale > 0.0 ? display.scale : 1.0;
    const int r = static_cast<int>(std::lround(std::max(0.0, logical) * scale));
    if (r < 1)
        return {};
    const int left = static_cast<int>(std::lround(display.frame.x * scale));
    const int top = static_cast<int>(std::lround(display.frame.y * scale));
    const int right = left + static_cast<int>(std::lround(display.frame.width * scale));
    const int bottom = top + static_cast<int>(std::lround(display.frame.height * scale));

    // The rows of the top-left corner; the others are its mirror images.
    std::vector<PixelRect> top_left;
    for (int row = 0; row < r; ++row)
        if (const int count = outside_pixels(r, row); count > 0)
            top_left.push_back({0, row, count, 1});

    std::vector<CornerPiece> pieces;
    const struct {
        Corner corner;
        int x;
        int y;
        bool mirror_x;
        bool mirror_y;
    } corners[] = {
        {Corner::TopLeft, left, top, false, false},
        {Corner::TopRight, right - r, top, true, false},
        {Corner::BottomLeft, left, bottom - r, false, true},
        {Corner::BottomRight, right - r, bottom - r, true, true},
    };
    for (const auto& corner : corners) {
        CornerPiece piece{corner.corner, {corner.x, corner.y, r, r}, {}};
        for (const PixelRect& row : top_left)
            piece.mask.push_back(
                {corner.mirror_x ? r - row.width : 0, corner.mirror_y ? r - 1 - row.y : row.y, row.width, 1});
        pieces.push_back(std::move(piece));
    }
    return pieces;
}

}  // namespace vortixa::screen_corners
