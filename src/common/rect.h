#pragma once

namespace vortixa {

/// A point in desktop logical coordinates (top-left origin, y down): where the pointer is.
struct Point {
    double x = 0.0;
    double y = 0.0;

    friend bool operator==(const Point&, const Point&) = default;
};

/// A rectangle in desktop logical coordinates (top-left origin, y down): a display's frame, a window's frame, the
/// toolbar's place.
struct Rect {
    double x = 0.0;
    double y = 0.0;
    double width = 0.0;
    double height = 0.0;

    friend bool operator==(const Rect&, const Rect&) = default;
};

}  // namespace vortixa
