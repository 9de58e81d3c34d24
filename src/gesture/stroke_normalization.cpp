/*
 * Turns a raw stroke into a fixed-size, scaled and centred point list and measures shape
 * properties of point lists. normalize_unistroke measures the path once, hands that length to
 * resample_along, smooths the result, and only then takes the bounding box and centroid, so both
 * describe the smoothed points. coarse_turns relies on simplify to reduce a stroke to its corners
 * and adds the final point itself. Template building and lookup both go through
 * normalize_unistroke, which keeps stored and live strokes comparable. No state is kept between
 * calls.
 */
#include "gesture/stroke_normalization.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vortixa::gesture {
namespace {

double distance(const GesturePoint& a, const GesturePoint& b) {
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    return std::sqrt(dx * dx + dy * dy);
}

bool is_finite(const GesturePoint& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// Three-point moving average that leaves both end points where they are. It reads from the input
// and writes to a copy, so an already averaged neighbour never feeds into the next average.
std::vector<GesturePoint> smooth(const std::vector<GesturePoint>& points) {
    if (points.size() < 3)
        return points;
    std::vector<GesturePoint> out = points;
    for (std::size_t i = 1; i + 1 < points.size(); ++i) {
        out[i].x = (points[i - 1].x + points[i].x + points[i + 1].x) / 3.0;
        out[i].y = (points[i - 1].y + points[i].y + points[i + 1].y) / 3.0;
    }
    return out;
}

// Distance from p to the segment a-b, not to the infinite line. Clamping t makes points beyond an
// end measure to that end: with a = (0, 0), b = (10, 0) and p = (13, 4), t is 1.3, becomes 1, and
// the result is 5 rather than 4. This lets simplify notice a stroke that overshoots its own end.
double deviation_from_chord(const GesturePoint& p, const GesturePoint& a, const GesturePoint& b) {
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double chord_squared = dx * dx + dy * dy;
    if (!(chord_squared > CHORD_EPSILON))
        return distance(a, p);
    const double t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / chord_squared, 0.0, 1.0);
    return distance(GesturePoint{a.x + t * dx, a.y + t * dy}, p);
}

}  // namespace

double path_length(const std::vector<GesturePoint>& points) {
    double length = 0.0;
    for (std::size_t i = 1; i < points.size(); ++i)
        length += distance(points[i - 1], points[i]);
    return length;
}

namespace {

/// The resampling walk over a path whose length is already known.
std::vector<GesturePoint> resample_along(const std::vector<GesturePoint>& points, double length, std::size_t count) {
    // `count` points have count - 1 gaps between them, so 64 points on a path of length 630 lie 10
    // apart.
    const double interval = length / static_cast<double>(count - 1);
    std::vector<GesturePoint> out;
    out.reserve(count);
    out.push_back(points.front());
    GesturePoint prev = points.front();
    // Path length walked since the last emitted point. For x = 0, 10, 40 on a line and count 3,
    // interval is 20: the first segment only raises this to 10, and the second then emits at t =
    // (20 - 10) / 30, which is x = 20, followed by x = 40.
    double accumulated = 0.0;

    for (std::size_t index = 1; index < points.size() && out.size() < count; ++index) {
        const GesturePoint& h = points[index];
        const double d = distance(prev, h);
        // Requiring d > 0 keeps repeated points away from the division by d below.
        if (!(d > 0.0 && accumulated + d >= interval)) {
            accumulated += d;
            prev = h;
            continue;
        }
        const double t = (interval - accumulated) / d;
        GesturePoint q{prev.x + t * (h.x - prev.x), prev.y + t * (h.y - prev.y)};
        out.push_back(q);
        if (out.size() == count)
            break;
        // Every pass emits a point, so the walk ends at `count` even where a step of `interval` is below the
        // resolution of the coordinates.
        double e = distance(q, h);
        while (e > 0.0 && e >= interval) {
            const double step = interval / e;
            q = GesturePoint{q.x + step * (h.x - q.x), q.y + step * (h.y - q.y)};
            out.push_back(q);
            if (out.size() == count)
                break;
            e = distance(q, h);
        }
        // The unused rest of this segment counts towards the next gap; dropping it would stretch
        // the spacing at every input point.
        accumulated = e;
        prev = h;
    }
    // Rounding can leave the walk one point short of the end.
    while (out.size() < count)
        out.push_back(points.back());
    return out;
}

}  // namespace

std::optional<std::vector<GesturePoint>> resample_points(const std::vector<GesturePoint>& points, std::size_t count) {
    if (points.size() < 2)
        return std::nullopt;
    const double length = path_length(points);
    if (!(length > 0.0))
        return std::nullopt;
    return resample_along(points, length, count);
}

std::optional<std::vector<GesturePoint>> normalize_unistroke(const std::vector<GesturePoint>& points) {
    if (points.size() < 2)
        return std::nullopt;
    // Every point takes part in a segment, so a NaN or infinite coordinate makes the length NaN or infinite. So does
    // a stroke of finite points too large to measure; it has no usable canonical form either.
    const double length = path_length(points);
    // The finiteness test has to stand beside the minimum, because NaN < MIN_PATH_LENGTH is false
    // and would let a NaN length through.
    if (!std::isfinite(length) || length < MIN_PATH_LENGTH)
        return std::nullopt;

    std::vector<GesturePoint> canonical = smooth(resample_along(points, length, RESAMPLE_COUNT));

    double min_x = canonical.front().x, max_x = min_x;
    double min_y = canonical.front().y, max_y = min_y;
    for (const auto& p : canonical) {
        min_x = std::min(min_x, p.x);
        max_x = std::max(max_x, p.x);
        min_y = std::min(min_y, p.y);
        max_y = std::max(max_y, p.y);
    }
    const double width = std::max(max_x - min_x, MIN_EXTENT);
    const double height = std::max(max_y - min_y, MIN_EXTENT);
    // One factor serves both axes, which preserves proportions: a 100 by 50 box gets 2.5 and
    // becomes 250 by 125.
    const double scale = CANONICAL_SIZE / std::max(width, height);

    double sum_x = 0.0;
    double sum_y = 0.0;
    for (auto& p : canonical) {
        p.x = (p.x - min_x) * scale;
        p.y = (p.y - min_y) * scale;
        sum_x += p.x;
        sum_y += p.y;
    }
    // The sums were taken after shifting and scaling, so this centroid is in the same coordinates
    // as the points it is subtracted from.
    const double centre_x = sum_x / static_cast<double>(canonical.size());
    const double centre_y = sum_y / static_cast<double>(canonical.size());
    for (auto& p : canonical) {
        p.x -= centre_x;
        p.y -= centre_y;
    }
    // A finite length does not rule out overflow here: with x near the limit of double and only y
    // changing, the length is ordinary, yet adding three x values in smooth gives infinity.
    if (!std::all_of(canonical.begin(), canonical.end(), is_finite))
        return std::nullopt;
    return canonical;
}

std::vector<GesturePoint> direction_unit_vectors(const std::vector<GesturePoint>& points) {
    const std::size_t n = points.size();
    std::vector<GesturePoint> directions(n);
    if (n <= 1)
        return directions;
    // Leaves `out` untouched when the vector is too short, which is what lets the callers below
    // fall back to another value.
    const auto unit = [](double vx, double vy, GesturePoint& out) {
        const double length = std::sqrt(vx * vx + vy * vy);
        if (!(length > DIRECTION_EPSILON))
            return false;
        out = GesturePoint{vx / length, vy / length};
        return true;
    };
    unit(points[1].x - points[0].x, points[1].y - points[0].y, directions[0]);
    // Must run forwards, since a point without a usable direction copies the one before it. At the
    // last point `next` is the point itself, so the difference becomes a backward one.
    for (std::size_t i = 1; i < n; ++i) {
        const GesturePoint& next = points[std::min(i + 1, n - 1)];
        const GesturePoint& before = points[i - 1];
        if (!unit(next.x - before.x, next.y - before.y, directions[i]))
            directions[i] = directions[i - 1];
    }
    return directions;
}

// Needs count >= 1. The two halves of a split share the split point, and each final run emits only
// its first point, so that point appears once; the very last point is left for the caller to
// append.
void simplify(const GesturePoint* points, std::size_t count, std::vector<GesturePoint>& out) {
    // The tail of every split is handled by this loop instead of a second recursion.
    while (true) {
        if (count <= 2) {
            out.push_back(points[0]);
            return;
        }
        const GesturePoint& a = points[0];
        const GesturePoint& b = points[count - 1];
        std::size_t split = 0;
        double farthest = -1.0;
        for (std::size_t i = 1; i + 1 < count; ++i) {
            const double deviation = deviation_from_chord(points[i], a, b);
            if (deviation > farthest) {
                farthest = deviation;
                split = i;
            }
        }
        if (!(farthest > SIMPLIFY_TOLERANCE)) {
            double run_length = 0.0;
            // Measures runs that stay close to their chord yet travel back and forth along it. For
            // x = 0, 30, 10, 40 on a line no deviation exceeds 0, but the path is 80 against a
            // chord of 40, so the run is split at index 2 and its reversals survive.
            for (std::size_t i = 1; i < count; ++i)
                run_length += distance(points[i - 1], points[i]);
            if (!(run_length > distance(a, b) + LOOP_SLACK)) {
                out.push_back(a);
                return;
            }
            split = count / 2;  // the run doubles back on itself, as a closed loop does
        }
        // Here count is at least 3 and split lies strictly between the ends, so both halves are
        // shorter than the run and the splitting terminates.
        simplify(points, split + 1, out);
        points += split;
        count -= split;
    }
}

double coarse_turns(std::span<const GesturePoint> points) {
    if (points.empty())
        return 0.0;
    std::vector<GesturePoint> vertices;
    vertices.reserve(points.size() + 1);
    simplify(points.data(), points.size(), vertices);
    // simplify never emits the end of the stroke; without this the last corner would be lost.
    vertices.push_back(points.back());
    if (vertices.size() < 3)
        return 0.0;

    constexpr double pi = std::numbers::pi;
    double turning = 0.0;
    for (std::size_t i = 2; i < vertices.size(); ++i) {
        const GesturePoint& a = vertices[i - 2];
        const GesturePoint& b = vertices[i - 1];
        const GesturePoint& c = vertices[i];
        const double first = std::atan2(b.y - a.y, b.x - a.x);
        const double second = std::atan2(c.y - b.y, c.x - b.x);
        // Wraps the change of heading into half a turn either way. From 170 to -170 degrees the
        // difference is -340; adding 180 gives -160, lifting by 360 gives 200, and subtracting 180
        // leaves a turn of 20.
        double delta = std::fmod(second - first + pi, 2.0 * pi);
        if (delta < 0.0)
            delta += 2.0 * pi;
        // Left and right turns add up instead of cancelling. Vertices A, B, C, D, A of a square
        // have three inner corners of 90 degrees, giving 0.75 turns, as the corner where the
        // stroke closes is not counted.
        turning += std::abs(delta - pi);
    }
    return turning / (2.0 * pi);
}

double straightness(const std::vector<GesturePoint>& points) {
    const double length = path_length(points);
    // Also catches an empty list, whose length is 0, before front() and back() are used.
    if (!(length > DIRECTION_EPSILON))
        return 1.0;
    return std::min(distance(points.front(), points.back()) / length, 1.0);
}

std::optional<std::vector<GesturePoint>> canonical_template_form(const SymbolTemplate& symbol) {
    if (auto canonical = normalize_unistroke(symbol.raw_points))
        return canonical;
    // Reached only when the raw points cannot be normalized, for instance because they are missing
    // or too short.
    if (symbol.normalized_points.size() == RESAMPLE_COUNT)
        return symbol.normalized_points;
    return std::nullopt;
}

std::optional<SymbolTemplate> build_symbol_template(const std::vector<GesturePoint>& points) {
    auto canonical = normalize_unistroke(points);
    if (!canonical)
        return std::nullopt;
    return SymbolTemplate{points, std::move(*canonical)};
}

}  // namespace vortixa::gesture
