#pragma once

#include "common/display.h"

#include <vector>

namespace vortixa::screen_corners {

/// The radius used when the requested one is not a number.
inline constexpr double kDefaultRadius = 18.0;
inline constexpr double kMaximumRadius = 64.0;

/// A non-finite radius becomes 18; any other is limited to 0..64.
double clamp_radius(double radius);

/// A rectangle in physical pixels.
struct PixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

enum class Corner { TopLeft, TopRight, BottomLeft, BottomRight };

/// One painted corner of a display: a square window at the display's corner (global physical pixels) and the
/// part of it that is painted, as rows of pixels in the window's own coordinates: the area between the display's
/// edges and a quarter circle of the corner radius. A pixel is painted when its centre lies outside the circle.
struct CornerPiece {
    Corner corner = Corner::TopLeft;
    PixelRect frame;
    std::vector<PixelRect> mask;
};

/// The four corners of `display` for `radius` (logical points, already clamped), each reduced to half the
/// display's width or height when it is larger, then scaled to physical pixels. Empty when the radius comes to
/// less than one pixel. Order: top left, top right, bottom left, bottom right.
std::vector<CornerPiece> corner_pieces(const DisplayInfo& display, double radius);

}  // namespace vortixa::screen_corners
