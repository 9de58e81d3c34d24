#pragma once

#include <vector>

namespace vortixa::gesture {

/// One 2-D point. Raw points are in desktop logical coordinates (top-left origin, y downwards); canonical points live
/// in the 250-unit box of the normalized form.
struct GesturePoint {
    double x = 0.0;
    double y = 0.0;

    friend bool operator==(const GesturePoint&, const GesturePoint&) = default;
};

/// The stored shape of one gesture binding: the stroke as recorded and its 64-point canonical form at the time
/// the template was built.
struct SymbolTemplate {
    std::vector<GesturePoint> raw_points;
    std::vector<GesturePoint> normalized_points;

    friend bool operator==(const SymbolTemplate&, const SymbolTemplate&) = default;
};

}  // namespace vortixa::gesture
