/*
 * Scores how alike two 64-point strokes are by warping each of 31 rotations of the first onto the
 * second and keeping the best product of warping similarity and shape factors. Preparation
 * computes per-stroke data once; bound_similarity then derives cheap upper bounds, and
 * bounded_similarity warps only rotations that can still beat the best score or the caller's
 * floor. The template's turning and envelopes are cached inside it by complete_template, which has
 * to run before envelope_bound. Pruning depends on bounds and real scores sharing the same band,
 * cost weights and product formula, so these must change together.
 */
#include "gesture/symbol_similarity.h"

#include "gesture/stroke_normalization.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <numbers>

namespace vortixa::gesture {
namespace {

constexpr double DEGREES_TO_RADIANS = 0.017453292519943295;
constexpr int DTW_BAND = 12;
// Added for each step that advances in only one of the two strokes, so that pairing points one to
// one is preferred.
constexpr double DTW_STEP_PENALTY = 0.01;
// The two weights add up to 1 and each weighted term lies in [0, 1], so one cell of the warping
// costs between 0 and 1.
constexpr double DIRECTION_WEIGHT = 0.55;
constexpr double POSITION_WEIGHT = 0.45;
constexpr double POSITION_SCALE = 176.77669529663686;
constexpr double EXTENT_FLOOR = 1e-6;
constexpr std::size_t START_DIRECTION_POINT = 9;  // the start direction runs from point 0 through the first 10
constexpr double ANGLE_SCALE = 1.5708;
constexpr double INF = std::numeric_limits<double>::infinity();
// Signed, because the band arithmetic subtracts DTW_BAND from a row and goes below zero before it
// is clipped.
constexpr int N = static_cast<int>(CANONICAL_POINTS);

using Points = std::array<GesturePoint, CANONICAL_POINTS>;

double distance(const GesturePoint& a, const GesturePoint& b) {
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    return std::sqrt(dx * dx + dy * dy);
}

// Gives 1 while the difference is within the tolerance, then falls off as a Gaussian. With
// tolerance 20 and scale 55, a difference of 75 has an excess of 1 and yields exp(-1), about 0.37.
double band_factor(double difference, double tolerance, double scale) {
    const double excess = std::max(difference - tolerance, 0.0) / scale;
    return std::exp(-(excess * excess));
}

// Follows the same rule as direction_unit_vectors, but writes into a fixed array so that preparing
// 31 rotations needs no allocation for it.
void fill_directions(const Points& points, Points& out) {
    const auto unit = [](double vx, double vy, GesturePoint& direction) {
        const double length = std::sqrt(vx * vx + vy * vy);
        if (!(length > DIRECTION_EPSILON))
            return false;
        direction = GesturePoint{vx / length, vy / length};
        return true;
    };
    // Reset first because unit leaves its target alone on failure, and a reused PreparedStroke
    // still holds the directions of an earlier stroke.
    out[0] = GesturePoint{};
    unit(points[1].x - points[0].x, points[1].y - points[0].y, out[0]);
    for (std::size_t i = 1; i < CANONICAL_POINTS; ++i) {
        const GesturePoint& next = points[std::min(i + 1, CANONICAL_POINTS - 1)];
        const GesturePoint& before = points[i - 1];
        if (!unit(next.x - before.x, next.y - before.y, out[i]))
            out[i] = out[i - 1];
    }
}

double points_straightness(const Points& points) {
    double length = 0.0;
    for (std::size_t i = 1; i < CANONICAL_POINTS; ++i)
        length += distance(points[i - 1], points[i]);
    if (!(length > DIRECTION_EPSILON))
        return 1.0;
    return std::min(distance(points.front(), points.back()) / length, 1.0);
}

double aspect_ratio(const Points& points) {
    double min_x = points[0].x, max_x = min_x, min_y = points[0].y, max_y = min_y;
    for (const auto& p : points) {
        min_x = std::min(min_x, p.x);
        max_x = std::max(max_x, p.x);
        min_y = std::min(min_y, p.y);
        max_y = std::max(max_y, p.y);
    }
    const double ratio = std::max(max_x - min_x, EXTENT_FLOOR) / std::max(max_y - min_y, EXTENT_FLOOR);
    return std::clamp(ratio, 0.2, 5.0);
}

double start_angle(const Points& points) {
    const GesturePoint& from = points[0];
    const GesturePoint& to = points[START_DIRECTION_POINT];
    return std::atan2(to.y - from.y, to.x - from.x);
}

// Compares headings the short way round: 170 and -170 degrees differ by 340, which becomes 20.
// That gives f = 0.78 and a factor of about 0.86. The final clamp creates a full score up to
// roughly 12.7 degrees and a zero from roughly 65.6 degrees, and a zero lets bound_similarity
// discard the rotation.
double start_factor(double angle_a, double angle_b) {
    constexpr double two_pi = 2.0 * std::numbers::pi;
    double delta = std::min(std::abs(angle_a - angle_b), two_pi);
    delta = std::min(delta, two_pi - delta);
    const double f = std::clamp(1.0 - delta / ANGLE_SCALE, 0.0, 1.0);
    return std::clamp(f * 1.7 - 0.46, 0.0, 1.0);
}

// The worse of the two ends decides, so a perfect start cannot make up for a distant finish.
double endpoint_factor(const Points& a, const Points& b) {
    const double start = distance(a.front(), b.front());
    const double end = distance(a.back(), b.back());
    double e = std::max(start, end);
    if (std::isnan(e))
        e = start;
    return band_factor(e, 20.0, 55.0);
}

/// The rows of the template a point of the rotated stroke may be paired with: [first, last], 0-based.
constexpr int band_first(int row) { return std::max(0, row - DTW_BAND); }
// The band is clipped at the ends: row 5 may pair with rows 0 to 17, row 60 with rows 48 to 63.
constexpr int band_last(int row) { return std::min(N - 1, row + DTW_BAND); }

// Takes the minimum and maximum over exactly the rows the warping may visit. A narrower range here
// would make envelope_bound too high and discard rotations that should win.
void fill_envelope(const Points& values, BandEnvelope& out) {
    for (int i = 0; i < N; ++i) {
        const auto row = static_cast<std::size_t>(i);
        out.low_x[row] = out.high_x[row] = values[static_cast<std::size_t>(band_first(i))].x;
        out.low_y[row] = out.high_y[row] = values[static_cast<std::size_t>(band_first(i))].y;
        for (int j = band_first(i) + 1; j <= band_last(i); ++j) {
            const GesturePoint& v = values[static_cast<std::size_t>(j)];
            out.low_x[row] = std::min(out.low_x[row], v.x);
            out.high_x[row] = std::max(out.high_x[row], v.x);
            out.low_y[row] = std::min(out.low_y[row], v.y);
            out.high_y[row] = std::max(out.high_y[row], v.y);
        }
    }
}

// The bound sums its rows in another order than the warping does; this much below the exact sum it stays below the
// warping's rounded sums too (64 rounded additions err by far less).
constexpr double ENVELOPE_SLACK = 1.0 - 1e-12;

/// R(k) with the warping similarity D; with D = 1 it is the upper bound of the rotation, and floating-point
/// rounding is monotone, so the bound also holds for the computed values.
double rotation_score(double e, double f, double shape, double d, double t, double g) {
    // Bounds and final scores must both come from this one expression, since the rounding argument
    // holds only for the same operations in the same order. The weights 0.15 and 0.85 add up to 1,
    // so shape and d in [0, 1] keep the sum in that range: shape 0.8 with d 0.5 gives 0.12 + 0.425
    // = 0.545.
    return e * f * (((shape * 0.15 + 0.85 * d) * t) * g);
}

}  // namespace

// Fills a caller-owned object so it can be reused. When the size is wrong only `valid` is written
// and the other fields keep their earlier contents, so `valid` has to be checked before reading
// them.
void prepare_stroke(const std::vector<GesturePoint>& a, PreparedStroke& out) {
    out.valid = a.size() == CANONICAL_POINTS;
    if (!out.valid)
        return;
    // Turning and straightness do not depend on orientation apart from rounding, so the pair-wide
    // factors use one measurement of the unrotated stroke.
    out.turns = coarse_turns(a);
    out.straightness = straightness(a);

    double sum_x = 0.0;
    double sum_y = 0.0;
    for (const auto& p : a) {
        sum_x += p.x;
        sum_y += p.y;
    }
    // Rotating about the centroid keeps the stroke in place, so the position costs reflect the
    // change of angle and not a shift.
    const double cx = sum_x / static_cast<double>(CANONICAL_POINTS);
    const double cy = sum_y / static_cast<double>(CANONICAL_POINTS);
    for (int k = -MAX_ROTATION_DEGREES; k <= MAX_ROTATION_DEGREES; ++k) {
        // Maps -15 degrees to slot 0, 0 degrees to slot 15 and 15 degrees to slot 30.
        auto& rotation = out.rotations[static_cast<std::size_t>(k + MAX_ROTATION_DEGREES)];
        const double theta = k * DEGREES_TO_RADIANS;
        const double cos_t = std::cos(theta);
        const double sin_t = std::sin(theta);
        for (std::size_t i = 0; i < CANONICAL_POINTS; ++i) {
            const double dx = a[i].x - cx;
            const double dy = a[i].y - cy;
            rotation.points[i] = GesturePoint{cx + cos_t * dx - sin_t * dy, cy + sin_t * dx + cos_t * dy};
        }
        fill_directions(rotation.points, rotation.directions);
        rotation.straightness = points_straightness(rotation.points);
        rotation.aspect = aspect_ratio(rotation.points);
        rotation.start_angle = start_angle(rotation.points);
    }
}

// Leaves the turning and the envelopes unset; complete_template adds them once a comparison gets
// that far.
PreparedTemplate prepare_template(const std::vector<GesturePoint>& b) {
    PreparedTemplate out;
    out.valid = b.size() == CANONICAL_POINTS;
    if (!out.valid)
        return out;
    std::copy(b.begin(), b.end(), out.points.begin());
    fill_directions(out.points, out.directions);
    out.straightness = straightness(b);
    out.aspect = aspect_ratio(out.points);
    out.start_angle = start_angle(out.points);
    return out;
}

void bound_similarity(const PreparedStroke& a, const PreparedTemplate& b, SimilarityBounds& out) {
    out.valid = a.valid && b.valid;
    // Cleared before the validity test because `out` may be reused and max_upper is only ever
    // raised below.
    out.max_upper = 0.0;
    if (!out.valid)
        return;
    out.straight = band_factor(std::abs(a.straightness - b.straightness), 0.2, 0.45);
    for (std::size_t r = 0; r < ROTATION_COUNT; ++r) {
        const auto& rotation = a.rotations[r];
        RotationBound& bound = out.rotations[r];
        bound.index = static_cast<int>(r);
        bound.start = start_factor(rotation.start_angle, b.start_angle);
        // A start factor of 0 already settles the rotation, so the square roots and the
        // exponential of the end points are saved.
        bound.endpoint = bound.start > 0.0 ? endpoint_factor(rotation.points, b.points) : 0.0;
        if (!(bound.start * bound.endpoint > 0.0)) {
            // The score is a multiple of E * F: this rotation scores 0 whatever its other factors.
            bound.shape = 0.0;
            bound.upper = 0.0;
            continue;
        }
        const double s = std::clamp(1.0 - std::abs(rotation.straightness - b.straightness), 0.0, 1.0);
        // Equals the smaller aspect divided by the larger: 2 against 1 gives 0.5 in either order.
        // aspect_ratio never returns less than 0.2 for ordinary coordinates, which keeps the
        // logarithm finite.
        const double p = std::exp(-std::abs(std::log(rotation.aspect / b.aspect)));
        bound.shape = 0.5 * s + 0.5 * p;
        // The turning factor is at most 1; it is left out until some rotation survives without it.
        bound.upper = rotation_score(bound.endpoint, bound.start, bound.shape, 1.0, 1.0, out.straight);
        if (bound.upper > out.max_upper)
            out.max_upper = bound.upper;
    }
}

double prepared_similarity(const PreparedStroke& a, const PreparedTemplate& b, double floor) {
    SimilarityBounds bounds;
    bound_similarity(a, b, bounds);
    return bounded_similarity(a, b, bounds, floor);
}

double bounded_similarity(const PreparedStroke& a, const PreparedTemplate& b, const SimilarityBounds& pair,
                          double floor) {
    if (!pair.valid)
        return 0.0;
    // From here on `best` is the value to beat. It starts at the floor, so when no rotation
    // exceeds it the floor itself is returned, limited to [0, 1].
    double best = std::max(floor, 0.0);
    if (!(pair.max_upper > best))
        return std::clamp(best, 0.0, 1.0);

    // Placed after the max_upper test so that a template ruled out by it never pays for this work.
    // The turning factor and envelope_bound below both read what it fills in.
    complete_template(b);
    const double turning = band_factor(std::abs(a.turns - *b.turns), 0.25, 0.65);
    const double straight = pair.straight;
    std::array<RotationBound, ROTATION_COUNT> bounds;
    std::size_t bound_count = 0;
    // Copied on purpose: `upper` is tightened below while the caller's bounds stay as they were.
    for (RotationBound bound : pair.rotations) {
        if (!(bound.upper > best))
            continue;
        // Including the turning factor can only lower the bound. An upper of 0.8 with turning 0.37
        // drops to about 0.30 and is discarded if `best` is already 0.5.
        bound.upper = rotation_score(bound.endpoint, bound.start, bound.shape, 1.0, turning, straight);
        if (bound.upper > best)
            bounds[bound_count++] = bound;
    }
    // Most promising rotations first, so that a good score early lets the bound skip the rest. The maximum does
    // not depend on the order in which rotations are tried.
    std::sort(bounds.begin(), bounds.begin() + static_cast<std::ptrdiff_t>(bound_count),
              [](const RotationBound& x, const RotationBound& y) { return x.upper > y.upper; });

    std::array<double, CANONICAL_POINTS + 1> row_a;
    std::array<double, CANONICAL_POINTS + 1> row_b;
    std::array<double, CANONICAL_POINTS + 1> rest;
    for (std::size_t c = 0; c < bound_count; ++c) {
        const RotationBound& bound = bounds[c];
        // The list is sorted downwards and `best` never falls, so every later rotation would fail
        // as well.
        if (!(bound.upper > best))
            break;
        const auto& rotation = a.rotations[static_cast<std::size_t>(bound.index)];
        // The warping similarity is at most 1 - (a lower bound of the warping distance) / N.
        const auto can_beat_best = [&](double lowest_distance) {
            // Turns a least possible warping distance into the highest possible similarity: 16
            // over 64 rows gives 0.75.
            const double d_upper = std::clamp(1.0 - lowest_distance / static_cast<double>(N), 0.0, 1.0);
            return rotation_score(bound.endpoint, bound.start, bound.shape, d_upper, turning, straight) > best;
        };
        // One pass over 64 rows, far cheaper than warping up to 25 cells in each of them. rest[0]
        // covers the whole stroke, and the later entries serve the row checks below.
        envelope_bound(rotation, b, rest);
        if (!can_beat_best(rest[0]))
            continue;
        // Each row depends only on the one before it, so two buffers that trade places replace a
        // full matrix.
        double* prev = row_a.data();
        double* cur = row_b.data();
        std::fill(row_a.begin(), row_a.end(), INF);
        // The only finite cell of row 0, which forces every path to begin by pairing the two first
        // points.
        prev[0] = 0.0;
        bool abandoned = false;
        for (int i = 1; i <= N; ++i) {
            // The buffer still holds the row from two steps back. Cells outside the band must read
            // as infinite, or the next row could continue a path from a stale value.
            std::fill(cur, cur + N + 1, INF);
            const GesturePoint& pa = rotation.points[static_cast<std::size_t>(i - 1)];
            const GesturePoint& da = rotation.directions[static_cast<std::size_t>(i - 1)];
            // Row i pairs stroke point i - 1 with template points band_first(i - 1) ... band_last(i - 1), the
            // same band the envelope bound looks at.
            const int first = band_first(i - 1) + 1;
            // Columns are 1-based like the rows: i = 20 looks at stroke point 19, whose band 7 to
            // 31 becomes columns 8 to 32.
            const int last = band_last(i - 1) + 1;
            double row_min = INF;
            for (int j = first; j <= last; ++j) {
                const GesturePoint& pb = b.points[static_cast<std::size_t>(j - 1)];
                const GesturePoint& db = b.directions[static_cast<std::size_t>(j - 1)];
                // Rounding can push the product of two unit vectors slightly past 1; the clamp
                // prevents a negative cost, which would invalidate the early exit below.
                const double dot = std::clamp(da.x * db.x + da.y * db.y, -1.0, 1.0);
                // The direction part is 0 for equal headings, half its weight for perpendicular
                // ones and all of it for opposite ones, so opposite headings at the same spot cost
                // 0.55.
                const double cost = DIRECTION_WEIGHT * (1.0 - dot) * 0.5 +
                                    POSITION_WEIGHT * std::min(distance(pa, pb) / POSITION_SCALE, 1.0);
                double predecessor = INF;
                if (prev[j - 1] < predecessor)
                    predecessor = prev[j - 1];
                if (prev[j] + DTW_STEP_PENALTY < predecessor)
                    predecessor = prev[j] + DTW_STEP_PENALTY;
                // Reads a cell of the current row, so the columns have to be filled from left to
                // right.
                if (cur[j - 1] + DTW_STEP_PENALTY < predecessor)
                    predecessor = cur[j - 1] + DTW_STEP_PENALTY;
                cur[j] = predecessor + cost;
                if (cur[j] < row_min)
                    row_min = cur[j];
            }
            // After the swap `prev` is the finished row, which is why the result is read from
            // prev[N] once the loop ends.
            std::swap(prev, cur);
            // Costs are never negative and every path crosses each later row, so the final cell is at least this
            // row's minimum plus the envelope bound of the rows still to come.
            if (!can_beat_best((row_min + rest[static_cast<std::size_t>(i)]) * ENVELOPE_SLACK)) {
                abandoned = true;
                break;
            }
        }
        if (abandoned)
            continue;
        // prev[N] is the cost of pairing both strokes completely. It is divided by the 64 rows,
        // not by the number of steps taken: a total of 6.4 gives 0.9.
        const double warping = std::clamp(1.0 - prev[N] / static_cast<double>(N), 0.0, 1.0);
        const double score = rotation_score(bound.endpoint, bound.start, bound.shape, warping, turning, straight);
        if (score > best)
            best = score;
    }
    return std::clamp(best, 0.0, 1.0);
}

// Repeated calls are harmless, since each part is computed only if it is not there yet. An invalid
// template is skipped because its points were never filled.
void complete_template(const PreparedTemplate& b) {
    if (!b.valid)
        return;
    // An optional is needed to tell "not computed" from a turning of 0, which is the genuine value
    // for a straight line.
    if (!b.turns)
        b.turns = coarse_turns(b.points);
    if (!b.has_envelopes) {
        fill_envelope(b.points, b.position_envelope);
        fill_envelope(b.directions, b.direction_envelope);
        b.has_envelopes = true;
    }
}

void envelope_bound(const PreparedStroke::Rotation& rotation, const PreparedTemplate& b,
                    std::array<double, CANONICAL_POINTS + 1>& suffix) {
    std::array<double, CANONICAL_POINTS> row_bound;
    const BandEnvelope& position = b.position_envelope;
    const BandEnvelope& direction = b.direction_envelope;
    for (std::size_t i = 0; i < CANONICAL_POINTS; ++i) {
        const GesturePoint& pa = rotation.points[i];
        const GesturePoint& da = rotation.directions[i];
        // The distance to the box is at most the distance to any point in it.
        const double dx = std::max({position.low_x[i] - pa.x, pa.x - position.high_x[i], 0.0});
        // Between low and high both differences are at most 0 and the 0.0 wins. With a range of 10
        // to 30, a y of 35 gives 5.
        const double dy = std::max({position.low_y[i] - pa.y, pa.y - position.high_y[i], 0.0});
        // The largest dot product with any direction in the box.
        const double dot = da.x * (da.x >= 0.0 ? direction.high_x[i] : direction.low_x[i]) +
                           da.y * (da.y >= 0.0 ? direction.high_y[i] : direction.low_y[i]);
        // Mirrors the cell cost in bounded_similarity without the step penalty, which only makes
        // the bound lower. The dot product is capped at 1 because a corner of the direction box
        // may be longer than a unit vector: (0.7, 0.7) against corner (1, 1) gives 1.4.
        const double bound = DIRECTION_WEIGHT * (1.0 - std::min(dot, 1.0)) * 0.5 +
                             POSITION_WEIGHT * std::min(std::sqrt(dx * dx + dy * dy) / POSITION_SCALE, 1.0);
        // Not a number only for coordinates out of any stroke's range; 0 then claims nothing.
        row_bound[i] = bound >= 0.0 ? bound : 0.0;
    }
    suffix[CANONICAL_POINTS] = 0.0;
    // Summed from the back so that one pass yields the remaining cost after every row.
    for (std::size_t i = CANONICAL_POINTS; i > 0; --i)
        suffix[i - 1] = suffix[i] + row_bound[i - 1];
    for (double& value : suffix)
        value *= ENVELOPE_SLACK;
}

double symbol_similarity_from_normalized(const std::vector<GesturePoint>& a, const std::vector<GesturePoint>& b) {
    if (a.size() != CANONICAL_POINTS || b.size() != CANONICAL_POINTS)
        return 0.0;
    // Held on the heap because 31 rotations with 128 points each are a large object for the stack.
    auto stroke = std::make_unique<PreparedStroke>();
    prepare_stroke(a, *stroke);
    // With a floor of 0 nothing positive is cut off, so the result is the full similarity.
    return prepared_similarity(*stroke, prepare_template(b), 0.0);
}

}  // namespace vortixa::gesture
