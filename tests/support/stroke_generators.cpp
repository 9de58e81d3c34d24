/*
 * Builds strokes and gesture bindings as input for recognition tests. Lines, polylines and arcs
 * are the basic shapes; random_stroke draws one of ten families, most of them built from those
 * shapes, then may jitter and reverse the result. binding_for wraps a stroke in a binding, and
 * many_bindings feeds it random strokes that pass a filter. Random choices advance the generator
 * passed in, so adding or reordering draws changes the strokes that a seed gives.
 */
#include "support/stroke_generators.h"

#include "gesture/stroke_normalization.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace vortixa::testing {
namespace {

using gesture::GesturePoint;

double uniform(std::mt19937_64& random, double low, double high) {
    return std::uniform_real_distribution<double>(low, high)(random);
}

int pick(std::mt19937_64& random, int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); }

GesturePoint random_point(std::mt19937_64& random) {
    return {uniform(random, 0.0, 1920.0), uniform(random, 0.0, 1080.0)};
}

// With y growing downwards, 90 degrees points down the screen, the same convention as arc_stroke.
// A negative length goes the opposite way.
GesturePoint offset(GesturePoint p, double length, double degrees) {
    const double radians = degrees * std::numbers::pi / 180.0;
    return {p.x + length * std::cos(radians), p.y + length * std::sin(radians)};
}

Stroke degenerate_stroke(std::mt19937_64& random) {
    const GesturePoint p = random_point(random);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    switch (pick(random, 0, 7)) {
    case 0: return {};
    case 1: return {p};
    // Two or more samples at one spot: enough points, but a path of zero length.
    case 2: return Stroke(static_cast<std::size_t>(pick(random, 2, 50)), p);
    case 3: return line_stroke(p, offset(p, uniform(random, 20.0, 30.0), uniform(random, 0.0, 360.0)), 1.0);
    case 4: {
        Stroke s = line_stroke(p, offset(p, 200.0, uniform(random, 0.0, 360.0)));
        // One x coordinate, anywhere from the first sample to the last, becomes NaN or infinite.
        // pick includes its upper bound, hence the size minus one.
        s[static_cast<std::size_t>(pick(random, 0, static_cast<int>(s.size()) - 1))].x = pick(random, 0, 1) ? nan : inf;
        return s;
    }
    case 5: {  // there and back along the same line
        const GesturePoint end = offset(p, uniform(random, 40.0, 300.0), uniform(random, 0.0, 360.0));
        return polyline_stroke({p, end, p});
    }
    case 6: {  // long pauses: many repeated samples
        Stroke s;
        for (const auto& q : line_stroke(p, offset(p, 150.0, uniform(random, 0.0, 360.0)), 10.0)) {
            s.insert(s.end(), static_cast<std::size_t>(pick(random, 1, 20)), q);
        }
        return s;
    }
    // A step of 1e-7 followed by one of about 30 mixes nearly coincident points with a real
    // movement.
    default: return {p, {p.x + 1e-7, p.y}, {p.x + 30.0, p.y + 1e-9}};
    }
}

}  // namespace

Stroke line_stroke(GesturePoint from, GesturePoint to, double spacing) { return polyline_stroke({from, to}, spacing); }

// Spacing must be above zero. No corners give an empty stroke, and a single corner gives one
// point.
Stroke polyline_stroke(const std::vector<GesturePoint>& corners, double spacing) {
    Stroke out;
    if (corners.empty())
        return out;
    out.push_back(corners.front());
    for (std::size_t i = 1; i < corners.size(); ++i) {
        const GesturePoint a = corners[i - 1];
        const GesturePoint b = corners[i];
        const double length = std::hypot(b.x - a.x, b.y - a.y);
        // Rounding up makes the spacing an upper limit: a length of 10 at spacing 4 takes 3 steps
        // of 3.33. The minimum of 1 keeps the end point even when two corners coincide.
        const auto steps = std::max<std::size_t>(1, static_cast<std::size_t>(std::ceil(length / spacing)));
        // Starts at 1 because the segment's first point is already in the stroke.
        for (std::size_t s = 1; s <= steps; ++s) {
            const double t = static_cast<double>(s) / static_cast<double>(steps);
            out.push_back({a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)});
        }
    }
    return out;
}

Stroke arc_stroke(GesturePoint centre, double radius_x, double radius_y, double start_degrees, double sweep_degrees,
                  std::size_t samples) {
    Stroke out;
    for (std::size_t i = 0; i < samples; ++i) {
        // Dividing by samples - 1 puts the last sample exactly at the end of the sweep, so at
        // least two samples are needed; one would compute 0/0.
        const double t = static_cast<double>(i) / static_cast<double>(samples - 1);
        const double radians = (start_degrees + t * sweep_degrees) * std::numbers::pi / 180.0;
        out.push_back({centre.x + radius_x * std::cos(radians), centre.y + radius_y * std::sin(radians)});
    }
    return out;
}

Stroke reversed(Stroke stroke) {
    std::reverse(stroke.begin(), stroke.end());
    return stroke;
}

// x and y shift independently, so a point can move by up to 1.41 times the amount diagonally.
Stroke jittered(Stroke stroke, double amount, std::mt19937_64& random) {
    for (auto& p : stroke) {
        p.x += uniform(random, -amount, amount);
        p.y += uniform(random, -amount, amount);
    }
    return stroke;
}

Stroke random_stroke(std::mt19937_64& random) {
    const GesturePoint p = random_point(random);
    const double size = uniform(random, 30.0, 500.0);
    const double heading = uniform(random, 0.0, 360.0);
    Stroke s;
    switch (pick(random, 0, 9)) {
    case 0: s = line_stroke(p, offset(p, size, heading), uniform(random, 1.0, 12.0)); break;
    case 1:
        s = arc_stroke(p, size, size * uniform(random, 0.4, 1.0), heading, uniform(random, -300.0, 300.0),
                       static_cast<std::size_t>(pick(random, 10, 200)));
        break;
    case 2: {
        // Each arm leaves p this far from the heading, so the V opens by 40 to 160 degrees.
        const double spread = uniform(random, 20.0, 80.0);
        s = polyline_stroke({offset(p, size, heading - spread), p, offset(p, size, heading + spread)});
        break;
    }
    case 3:
        s = arc_stroke(p, size, size * uniform(random, 0.7, 1.0), heading,
                       (pick(random, 0, 1) ? 1.0 : -1.0) * uniform(random, 320.0, 400.0), 120);
        break;
    case 4: {
        std::vector<GesturePoint> corners{p};
        const int teeth = pick(random, 3, 7);
        for (int i = 1; i <= teeth; ++i) {
            // Corners advance evenly along the heading and alternate sides. With size 300, heading
            // 0 and 3 teeth they lie at (100, 90), (200, -90) and (300, 90) from p.
            corners.push_back(
                offset(offset(p, size * i / teeth, heading), (i % 2 ? 1.0 : -1.0) * size * 0.3, heading + 90.0));
        }
        s = polyline_stroke(corners);
        break;
    }
    case 5: {
        std::vector<GesturePoint> corners{p};
        for (int i = pick(random, 2, 4); i > 0; --i)
            corners.push_back(random_point(random));
        s = polyline_stroke(corners, uniform(random, 2.0, 20.0));
        break;
    }
    case 6: {  // noise: a random walk
        s.push_back(p);
        for (int i = pick(random, 2, 300); i > 0; --i) {
            s.push_back({s.back().x + uniform(random, -15.0, 15.0), s.back().y + uniform(random, -15.0, 15.0)});
        }
        break;
    }
    case 7:  // very long: many turns of a spiral, sampled densely
        // The radius stays constant, so the 2 to 10 turns run over the same circle.
        s = arc_stroke(p, size, size, heading, uniform(random, 720.0, 3600.0),
                       static_cast<std::size_t>(pick(random, 5000, 20000)));
        break;
    case 8: s = degenerate_stroke(random); break;
    default: {  // tiny or huge scale
        // With sizes of 30 to 500, the radius is 1.5 to 100 when tiny and 150 to 25000 when huge.
        const double scale = pick(random, 0, 1) ? uniform(random, 0.05, 0.2) : uniform(random, 5.0, 50.0);
        s = arc_stroke(p, size * scale, size * scale, heading, 180.0, 60);
        break;
    }
    }
    // One stroke in three is jittered and, independently, one in two reversed. This covers the
    // degenerate ones too; an empty stroke passes through unchanged.
    if (pick(random, 0, 2) == 0)
        s = jittered(std::move(s), uniform(random, 0.5, 6.0), random);
    if (pick(random, 0, 1) == 0)
        s = reversed(std::move(s));
    return s;
}

config::GestureBinding binding_for(const std::string& id, const Stroke& stroke, bool enabled) {
    config::GestureBinding binding;
    binding.id = id;
    binding.name = "Gesture " + id;
    binding.enabled = enabled;
    gesture::SymbolTemplate symbol;
    symbol.raw_points = stroke;
    // A stroke that cannot be normalized still yields a binding, with its raw points set and no
    // canonical form assigned.
    if (auto canonical = gesture::normalize_unistroke(stroke))
        symbol.normalized_points = std::move(*canonical);
    binding.symbol_template = std::move(symbol);
    binding.action = actions::Action{actions::ActionType::OpenUrl, "https://example.com/" + id};
    return binding;
}

std::vector<config::GestureBinding> many_bindings(std::size_t count, std::uint64_t seed) {
    std::mt19937_64 random(seed);
    std::vector<config::GestureBinding> bindings;
    // Counts accepted strokes, not attempts, so rejected draws are replaced until the list is
    // full.
    while (bindings.size() < count) {
        Stroke s = random_stroke(random);
        // Recorded templates are ordinary strokes of at most a few hundred samples.
        if (s.size() > 1000 || !gesture::normalize_unistroke(s))
            continue;
        // Numbering by the current size keeps ids unique and without gaps, from binding-0 on,
        // however many strokes were skipped.
        bindings.push_back(binding_for("binding-" + std::to_string(bindings.size()), s));
    }
    return bindings;
}

}  // namespace vortixa::testing
