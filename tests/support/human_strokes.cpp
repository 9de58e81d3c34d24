/*
 * Synthesizes pointer strokes that look hand-drawn for a given shape, style and speed.
 * human_stroke() takes the ideal outline in a unit box, disturbs and rounds its corners, lengthens
 * both ends, scales, rotates and places it, then samples it unevenly and adds drift. The random
 * values come from the caller's generator, so the same seed and sequence of calls repeat a stroke
 * on the same standard library; adding, removing or reordering draws changes the results that
 * follow.
 */
#include "support/human_strokes.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vortixa::testing {
namespace {

using gesture::GesturePoint;

double uniform(std::mt19937_64& random, double low, double high) {
    return std::uniform_real_distribution<double>(low, high)(random);
}

double normal(std::mt19937_64& random, double sigma) { return std::normal_distribution<double>(0.0, sigma)(random); }

std::vector<GesturePoint> arc(double cx, double cy, double rx, double ry, double from_degrees, double sweep_degrees) {
    std::vector<GesturePoint> points;
    // 24 steps give 25 points, both ends included. With y downwards a negative sweep runs
    // counter-clockwise on screen: the circle starts at the top (0.5, 0) and at i = 6, angle -180,
    // reaches the left side (0, 0.5).
    for (int i = 0; i <= 24; ++i) {
        const double a = (from_degrees + sweep_degrees * i / 24.0) * std::numbers::pi / 180.0;
        points.push_back({cx + rx * std::cos(a), cy + ry * std::sin(a)});
    }
    return points;
}

/// The shape's path in a unit box (y downwards); corners are where a person changes direction sharply.
std::vector<GesturePoint> outline(Shape shape) {
    switch (shape) {
    case Shape::Triangle: return {{0.5, 0.0}, {0.0, 0.9}, {1.0, 0.9}, {0.5, 0.0}};
    case Shape::X: return {{0.0, 0.0}, {1.0, 1.0}, {1.0, 0.0}, {0.0, 1.0}};
    case Shape::Rectangle: return {{0.0, 0.0}, {0.0, 0.7}, {1.0, 0.7}, {1.0, 0.0}, {0.0, 0.0}};
    case Shape::Circle: return arc(0.5, 0.5, 0.5, 0.5, -90.0, -360.0);
    case Shape::Check: return {{0.0, 0.55}, {0.3, 1.0}, {1.0, 0.0}};
    case Shape::Caret: return {{0.0, 1.0}, {0.5, 0.0}, {1.0, 1.0}};
    case Shape::ZigZag: return {{0.0, 0.0}, {0.2, 0.6}, {0.4, 0.0}, {0.6, 0.6}, {0.8, 0.0}, {1.0, 0.6}};
    // The tip (1, 0) is visited twice, since both sides of the head are drawn without lifting the
    // pen.
    case Shape::Arrow: return {{0.0, 1.0}, {1.0, 0.0}, {0.55, 0.05}, {1.0, 0.0}, {0.95, 0.45}};
    case Shape::LeftBracket: return {{0.4, 0.0}, {0.0, 0.0}, {0.0, 1.0}, {0.4, 1.0}};
    case Shape::RightBracket: return {{0.0, 0.0}, {0.4, 0.0}, {0.4, 1.0}, {0.0, 1.0}};
    case Shape::V: return {{0.0, 0.0}, {0.5, 1.0}, {1.0, 0.0}};
    // Same four corners as X in another order: here the diagonals are joined along the bottom
    // edge, in X along the right edge. The order of points is the drawing order.
    case Shape::Delete: return {{0.0, 0.0}, {1.0, 1.0}, {0.0, 1.0}, {1.0, 0.0}};
    case Shape::LeftBrace:
        return {{0.6, 0.0}, {0.35, 0.04}, {0.32, 0.42}, {0.0, 0.5}, {0.32, 0.58}, {0.35, 0.96}, {0.6, 1.0}};
    case Shape::RightBrace:
        return {{0.0, 0.0}, {0.25, 0.04}, {0.28, 0.42}, {0.6, 0.5}, {0.28, 0.58}, {0.25, 0.96}, {0.0, 1.0}};
    case Shape::Star: return {{0.5, 0.0}, {0.2, 1.0}, {1.0, 0.35}, {0.0, 0.35}, {0.8, 1.0}, {0.5, 0.0}};
    case Shape::Pigtail: {
        // A trochoid: up from the lower left, one loop at the top, down to the lower right.
        std::vector<GesturePoint> points;
        for (int i = 0; i <= 40; ++i) {
            const double t = -std::numbers::pi + 0.5 + (2.0 * std::numbers::pi - 1.0) * i / 40.0;
            // The factor 1.6 exceeds 1, so x runs backwards around t = 0 and the curve crosses
            // itself. It starts near (0.01, 0.94), has its top at (0.5, 0) for i = 20 and ends
            // near (0.99, 0.94).
            points.push_back({0.5 + (t - 1.6 * std::sin(t)) / 3.8, 0.5 - 1.6 * std::cos(t) / 3.2});
        }
        return points;
    }
    }
    return {};
}

// These two outlines are already dense curves, so their points must not be rounded as if they were
// corners.
bool has_corners(Shape shape) { return shape != Shape::Circle && shape != Shape::Pigtail; }

double distance(GesturePoint a, GesturePoint b) { return std::hypot(a.x - b.x, a.y - b.y); }

/// Each corner replaced by a quadratic curve that starts `radius` before it and ends `radius` after it.
std::vector<GesturePoint> rounded(const std::vector<GesturePoint>& corners, double radius) {
    // Needs a path that is not empty. The first and last points are kept as they are; only the
    // points between them are rounded.
    std::vector<GesturePoint> out{corners.front()};
    for (std::size_t i = 1; i + 1 < corners.size(); ++i) {
        const GesturePoint p = corners[i - 1];
        const GesturePoint c = corners[i];
        const GesturePoint n = corners[i + 1];
        // At most 45% of a segment is cut at each end, so the curves of neighbouring corners never
        // overlap: with radius 0.1 a segment of length 0.1 loses 0.045 twice and keeps 0.01 in the
        // middle.
        const double before = std::min(radius, distance(p, c) * 0.45);
        const double after = std::min(radius, distance(c, n) * 0.45);
        // The lower bound avoids a division by zero when two neighbouring points coincide.
        const double lp = std::max(distance(p, c), 1e-9);
        const double ln = std::max(distance(c, n), 1e-9);
        const GesturePoint a{c.x + (p.x - c.x) * before / lp, c.y + (p.y - c.y) * before / lp};
        const GesturePoint b{c.x + (n.x - c.x) * after / ln, c.y + (n.y - c.y) * after / ln};
        for (int k = 0; k <= 6; ++k) {
            const double t = k / 6.0;
            const double u = 1.0 - t;
            // A quadratic Bézier curve from a to b with the corner as control point. At t = 0.5 it
            // gives a/4 + c/2 + b/4, so the stroke passes inside the corner without touching it.
            out.push_back({u * u * a.x + 2 * u * t * c.x + t * t * b.x, u * u * a.y + 2 * u * t * c.y + t * t * b.y});
        }
    }
    out.push_back(corners.back());
    return out;
}

/// Samples along the path every `spacing` points on average, unevenly, as a pointer reports positions.
Stroke sampled(const std::vector<GesturePoint>& path, double spacing, std::mt19937_64& random) {
    Stroke out{path.front()};
    // next and walked are both distances from the start of the path, so a gap carries over from
    // one segment to the next. With segments of 6 and 10 and next = 8, the first yields nothing
    // and the second a sample at t = 0.2. The spacing must be positive, or next would not advance
    // and the inner loop would not end.
    double next = spacing * uniform(random, 0.5, 1.5);
    double walked = 0.0;
    for (std::size_t i = 1; i < path.size(); ++i) {
        const GesturePoint a = path[i - 1];
        const GesturePoint b = path[i];
        const double length = distance(a, b);
        while (length > 0.0 && walked + length >= next) {
            const double t = (next - walked) / length;
            out.push_back({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t});
            next += spacing * uniform(random, 0.5, 1.5);
        }
        walked += length;
    }
    // The end point is always added, so the final gap can be shorter than the others.
    out.push_back(path.back());
    return out;
}

}  // namespace

std::string_view shape_name(Shape shape) {
    // Indexed by the enumerator's value, so the names must stay in the order in which Shape
    // declares its values.
    constexpr std::array<std::string_view, kShapeCount> names{"triangle",
                                                              "x",
                                                              "rectangle",
                                                              "circle",
                                                              "check",
                                                              "caret",
                                                              "zig-zag",
                                                              "arrow",
                                                              "left square bracket",
                                                              "right square bracket",
                                                              "v",
                                                              "delete",
                                                              "left curly brace",
                                                              "right curly brace",
                                                              "star",
                                                              "pigtail"};
    return names[static_cast<std::size_t>(shape)];
}

DrawingStyle random_style(std::mt19937_64& random) {
    DrawingStyle style;
    style.size = uniform(random, 120.0, 380.0);
    style.slant_degrees = uniform(random, -10.0, 10.0);
    // The exponential keeps the ratio positive and treats wide and narrow alike: about 0.82 to
    // 1.22.
    style.aspect = std::exp(uniform(random, -0.2, 0.2));
    style.rounding = uniform(random, 0.02, 0.1);
    style.overshoot = uniform(random, 0.0, 0.06);
    style.tremor = uniform(random, 0.3, 2.0);
    style.spacing = uniform(random, 4.0, 10.0);
    return style;
}

Stroke human_stroke(Shape shape, const DrawingStyle& style, Speed speed, std::mt19937_64& random) {
    // Faster drawing: rounder corners, more overshoot and sloppier proportions, fewer samples, a steadier hand.
    const double hurry = speed == Speed::Slow ? 0.6 : speed == Speed::Medium ? 1.0 : 1.7;
    // The style holds the steady habits and each stroke deviates from them. One standard deviation
    // here scales the size by about 0.89 or 1.13.
    const double size = style.size * std::exp(normal(random, 0.12));
    // The spread of the angle grows with speed: 3.6 degrees when slow, 6 at medium and 10.2 when
    // faster.
    const double angle = (style.slant_degrees + normal(random, 6.0 * hurry)) * std::numbers::pi / 180.0;
    const double aspect = style.aspect * std::exp(normal(random, 0.12 * hurry));

    std::vector<GesturePoint> path = outline(shape);
    // Corners land a little off where they were meant to be.
    const double wobble = 0.04 * hurry;
    // Each point moves on its own, so closed shapes such as the triangle usually end a little away
    // from where they began.
    for (auto& p : path)
        p = {p.x + normal(random, wobble), p.y + normal(random, wobble)};
    // The random part can push the radius below zero, which would put the curve ends on the wrong
    // side of the corner; max() turns that into a sharp corner.
    if (has_corners(shape))
        path = rounded(path, std::max(0.0, style.rounding * hurry + normal(random, 0.015)));
    // Overshoot: the hand runs on past the last point and starts a touch before the first.
    const auto extend = [&](GesturePoint end, GesturePoint towards, double amount) {
        // Moves the end away from its neighbour along their line: end (1, 0), neighbour (0, 0) and
        // amount 0.05 give (1.05, 0).
        const double length = std::max(distance(end, towards), 1e-9);
        return GesturePoint{end.x + (end.x - towards.x) * amount / length,
                            end.y + (end.y - towards.y) * amount / length};
    };
    // abs() keeps the extension pointing outwards when the random part makes the sum negative.
    const double overshoot = std::abs(style.overshoot * hurry + normal(random, 0.01));
    // Done after rounding, so the old end points are not treated as corners. The path needs at
    // least two points here.
    path.push_back(extend(path.back(), path[path.size() - 2], overshoot));
    path.insert(path.begin(), extend(path.front(), path[1], overshoot * 0.3));

    const double cos_a = std::cos(angle);
    const double sin_a = std::sin(angle);
    const double origin_x = uniform(random, 200.0, 1400.0);
    const double origin_y = uniform(random, 150.0, 700.0);
    for (auto& p : path) {
        // Subtracting 0.5 puts the middle of the unit box at zero, so the rotation below turns the
        // shape about that point. Aspect stretches only the width and must be applied before the
        // rotation.
        const double x = (p.x - 0.5) * size * aspect;
        const double y = (p.y - 0.5) * size;
        p = {origin_x + cos_a * x - sin_a * y, origin_y + sin_a * x + cos_a * y};
    }

    // Sampling comes after scaling because the spacing is measured in final coordinates: a style
    // spacing of 6 becomes 3.6 when slow and 10.2 when fastest, giving fewer points.
    Stroke stroke = sampled(path, style.spacing * hurry, random);
    // A shaky hand: a slowly drifting offset rather than independent noise per sample.
    const double tremor = style.tremor / hurry;
    GesturePoint drift{0.0, 0.0};
    for (auto& p : stroke) {
        // Each offset keeps 70% of the previous one, so a deviation of 10 fades to 7, then 4.9,
        // while new noise is added. Neighbouring samples thus shift together, and the offset stays
        // bounded in spread at about 1.4 times tremor.
        drift = {0.7 * drift.x + normal(random, tremor), 0.7 * drift.y + normal(random, tremor)};
        p = {p.x + drift.x, p.y + drift.y};
    }
    return stroke;
}

}  // namespace vortixa::testing
