/*
 * Builds the lists of pointer positions for drawn strokes, from a preset or along a straight line.
 */
#include "harness/strokes.h"

#include <cmath>

namespace vortixa::integration {

std::vector<Point> preset_stroke(config::Preset preset, Point origin) {
    const auto raw = config::preset_raw_points(preset);
    std::vector<Point> points;
    for (size_t i = 0; i < raw.size(); ++i) {
        // With the default origin, raw point (60, 60) lands on (270, 150).
        const double x = origin.x + (raw[i].x - 50) * 2;
        const double y = origin.y + (raw[i].y - 60) * 2;
        if (!points.empty()) {
            const Point last = points.back();
            // A gap of 20 pixels gives 5 steps: four points are added in between and the end point
            // follows below.
            const int steps = static_cast<int>(std::ceil(std::hypot(x - last.x, y - last.y) / 4.0));
            for (int s = 1; s < steps; ++s)
                points.push_back({static_cast<int>(std::lround(last.x + (x - last.x) * s / steps)),
                                  static_cast<int>(std::lround(last.y + (y - last.y) * s / steps))});
        }
        points.push_back({static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y))});
    }
    return points;
}

std::vector<Point> line(Point from, int dx, int dy, int steps) {
    std::vector<Point> points{from};
    // Multiplying before dividing keeps the integer error from adding up: dx 10 in 4 steps gives
    // offsets 2, 5, 7, 10, ending exactly on the target.
    for (int s = 1; s <= steps; ++s)
        points.push_back({from.x + dx * s / steps, from.y + dy * s / steps});
    return points;
}

}  // namespace vortixa::integration
