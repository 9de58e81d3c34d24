#pragma once

#include "common/display.h"
#include "common/rect.h"

#include <vector>

namespace vortixa::overlay {

/// The frame used when no display can be found: 1920 × 1080 at (0, 0).
inline constexpr Rect kFallbackFrame{0.0, 0.0, 1920.0, 1080.0};

/// Where the overlay goes. It spans every display (`area`, their bounding rectangle), so that a stroke's trail
/// follows the pointer from one display onto the next; its card goes on one display (`home`), which `area` holds.
struct OverlayPlacement {
    Rect area;
    Rect home;

    friend bool operator==(const OverlayPlacement&, const OverlayPlacement&) = default;
};

/// The placement for something that happens at `at`: over the whole desktop, at home on the display containing
/// `at` (the first display when none does); `kFallbackFrame` for both without displays.
OverlayPlacement placement_at(const std::vector<DisplayInfo>& displays, Point at);

/// The placement before anything has happened: at home on the primary display, else the first one.
OverlayPlacement initial_placement(const std::vector<DisplayInfo>& displays);

/// `home` in the coordinates of a window whose top-left corner is at `origin`.
Rect relative_to(const Rect& home, Point origin);

/// An overlay made of several surfaces, where one window cannot span the displays (a layer surface belongs to one
/// output): together they cover `covered`, the bounding rectangle of their frames, whose top-left corner the
/// overlay's coordinates start from, and each surface shows the part of the overlay from its `origins` entry (its
/// frame's top-left corner in those coordinates).
struct OverlayCover {
    Rect covered;
    std::vector<Point> origins;

    friend bool operator==(const OverlayCover&, const OverlayCover&) = default;
};

/// The cover of surfaces over `frames` (desktop logical coordinates), in their order; one frame is covered alone
/// with its origin at (0, 0). Nothing covered without frames.
OverlayCover overlay_cover(const std::vector<Rect>& frames);

}  // namespace vortixa::overlay
