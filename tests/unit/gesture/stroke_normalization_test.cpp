/*
 * Checks the geometry that turns a drawn stroke into a canonical form of 64 points, along with
 * measures of direction, turning and straightness. A stroke is resampled at even steps along its
 * path, scaled until its larger side is 250 and moved so that its centroid lies at the origin. A
 * stroke that cannot go through this yields an empty optional instead of a distorted shape. The
 * expected values come from shapes simple enough to work out by hand, and the tests share no
 * mutable state, so their order does not matter.
 */
#include "gesture/stroke_normalization.h"

#include "support/stroke_generators.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace vortixa::gesture {
namespace {

using testing::arc_stroke;
using testing::line_stroke;
using testing::polyline_stroke;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

TEST(StrokeNormalization, RejectsUnusableStrokes) {
    struct Case {
        const char* name;
        std::vector<GesturePoint> points;
    };
    // A NaN compares false with every number, so a plain "shorter than the minimum" test would let
    // it through. The last stroke has finite coordinates, yet its length of 3.4e308 exceeds the
    // largest double, about 1.8e308, and becomes infinite.
    const Case cases[] = {
        {"empty", {}},
        {"one point", {{10, 10}}},
        {"two identical points", {{10, 10}, {10, 10}}},
        {"just below the minimum length", {{0, 0}, {24.99, 0}}},
        {"NaN coordinate", {{0, 0}, {nan, 50}, {100, 0}}},
        {"infinite coordinate", {{0, 0}, {100, inf}}},
        {"overflowing path length", {{-1.7e308, 0}, {1.7e308, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(normalize_unistroke(c.points).has_value());
        // A template contains the canonical form, so building one has to fail for the same
        // strokes.
        EXPECT_FALSE(build_symbol_template(c.points).has_value());
    }
}

// The limit is inclusive: a path of 25.0 passes, while the 24.99 in the rejection table does not.
// Two input points are enough, since resampling fills in the rest.
TEST(StrokeNormalization, AcceptsExactlyTheMinimumLength) {
    const auto canonical = normalize_unistroke({{0, 0}, {25.0, 0}});
    ASSERT_TRUE(canonical.has_value());
    EXPECT_EQ(canonical->size(), RESAMPLE_COUNT);
}

// The larger side sets the scale, so a length of 25 is multiplied by 10 and one of 3000 divided by
// 12 to reach the same 250. The height is zero and must not become a divisor, or y would no longer
// come out as 0.
TEST(StrokeNormalization, HorizontalLineSpansTheCanonicalBox) {
    for (double length : {25.0, 100.0, 3000.0}) {
        SCOPED_TRACE(length);
        const auto canonical = normalize_unistroke(line_stroke({40, 70}, {40 + length, 70}, 3.0));
        ASSERT_TRUE(canonical.has_value());
        ASSERT_EQ(canonical->size(), 64u);
        EXPECT_NEAR(canonical->front().x, -125.0, 1e-9);
        EXPECT_NEAR(canonical->back().x, 125.0, 1e-9);
        for (const auto& p : *canonical)
            EXPECT_NEAR(p.y, 0.0, 1e-9);
        // Strictly growing x shows that the drawing direction survives and that no two resampled
        // points coincide.
        for (std::size_t i = 1; i < canonical->size(); ++i)
            EXPECT_GT((*canonical)[i].x, (*canonical)[i - 1].x);
    }
}

// One factor serves both axes: 250 / 100 = 2.5, which takes the height to 50 * 2.5 = 125. Scaling
// each axis on its own would make both sides 250.
TEST(StrokeNormalization, ScalesUniformlyAndCentresOnTheCentroid) {
    // A 100 x 50 rectangle outline keeps its 2:1 proportions.
    const auto canonical = normalize_unistroke(polyline_stroke({{0, 0}, {100, 0}, {100, 50}, {0, 50}, {0, 0}}));
    ASSERT_TRUE(canonical.has_value());
    double min_x = 1e9, max_x = -1e9, min_y = 1e9, max_y = -1e9, sum_x = 0, sum_y = 0;
    for (const auto& p : *canonical) {
        min_x = std::min(min_x, p.x);
        max_x = std::max(max_x, p.x);
        min_y = std::min(min_y, p.y);
        max_y = std::max(max_y, p.y);
        sum_x += p.x;
        sum_y += p.y;
    }
    EXPECT_NEAR(max_x - min_x, 250.0, 1e-9);
    EXPECT_NEAR(max_y - min_y, 125.0, 8.0);  // smoothing shaves the corners a little
    // A zero sum means that the average of the points is the origin. For a lopsided shape that
    // differs from the centre of the bounding box.
    EXPECT_NEAR(sum_x, 0.0, 1e-9);
    EXPECT_NEAR(sum_y, 0.0, 1e-9);
}

TEST(StrokeNormalization, RepeatedPointsDoNotChangeTheResult) {
    const auto plain = polyline_stroke({{0, 0}, {80, 40}, {160, 0}}, 8.0);
    auto with_repeats = plain;
    // The later position is filled first, because inserting at 10 leaves index 3 where it was. The
    // comparisons below are exact, so a zero-length segment may not add even a rounding
    // difference.
    with_repeats.insert(with_repeats.begin() + 10, 25, with_repeats[10]);
    with_repeats.insert(with_repeats.begin() + 3, 7, with_repeats[3]);
    EXPECT_EQ(resample_points(plain, 64), resample_points(with_repeats, 64));
    EXPECT_EQ(normalize_unistroke(plain), normalize_unistroke(with_repeats));
}

TEST(ResamplePoints, AlwaysReturnsExactlyCountPointsStartingAtTheFirst) {
    std::mt19937_64 random(7);
    for (int i = 0; i < 500; ++i) {
        const auto stroke = testing::random_stroke(random);
        for (std::size_t count : {2u, 3u, 64u, 4096u}) {
            const auto resampled = resample_points(stroke, count);
            // A random stroke may have no usable length, and then there is no result to measure.
            if (!resampled)
                continue;
            ASSERT_EQ(resampled->size(), count);
            // The first point must come through exactly, without rounding from interpolation.
            ASSERT_EQ(resampled->front(), stroke.front());
        }
    }
    EXPECT_FALSE(resample_points({{1, 1}}, 64).has_value());
    EXPECT_FALSE(resample_points({{1, 1}, {1, 1}}, 64).has_value());
    // Thirds of a length that is not representable exactly: the walk can fall short and is padded.
    const auto thirds = resample_points({{0, 0}, {0.1, 0}, {0.2, 0}, {0.30000000000000004, 0}}, 4);
    ASSERT_TRUE(thirds.has_value());
    EXPECT_EQ(thirds->size(), 4u);
}

// The path is 90 + 90 = 180 long and 7 points leave 6 gaps, so the step is 30 and the corner falls
// on the fourth point.
TEST(ResamplePoints, SpacesPointsEvenlyAlongThePath) {
    const auto resampled = resample_points(polyline_stroke({{0, 0}, {90, 0}, {90, 90}}, 30.0), 7);
    ASSERT_TRUE(resampled.has_value());
    const std::vector<GesturePoint> expected{{0, 0}, {30, 0}, {60, 0}, {90, 0}, {90, 30}, {90, 60}, {90, 90}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR((*resampled)[i].x, expected[i].x, 1e-9) << i;
        EXPECT_NEAR((*resampled)[i].y, expected[i].y, 1e-9) << i;
    }
}

// An inner entry i points from point i - 1 to point i + 1, so entry 2 runs from (0, 0) to (3, 4),
// length 5, giving (0.6, 0.8). The ends have a single neighbour and use that one step. A
// difference without length cannot be divided by its length, so the direction before it is
// repeated.
TEST(DirectionUnitVectors, UsesCentralDifferencesAndCarriesZeroLengthForward) {
    const std::vector<GesturePoint> points{{0, 0}, {0, 0}, {0, 0}, {3, 4}, {3, 4}, {3, 4}};
    const auto directions = direction_unit_vectors(points);
    ASSERT_EQ(directions.size(), points.size());
    EXPECT_EQ(directions[0], (GesturePoint{0, 0}));  // first two points coincide
    EXPECT_EQ(directions[1], (GesturePoint{0, 0}));  // zero-length: carried from entry 0
    EXPECT_NEAR(directions[2].x, 0.6, 1e-12);
    EXPECT_NEAR(directions[2].y, 0.8, 1e-12);
    EXPECT_NEAR(directions[3].x, 0.6, 1e-12);
    EXPECT_EQ(directions[4], directions[3]);  // carried forward
    EXPECT_EQ(directions[5], directions[4]);  // last point uses its predecessor, zero here
    // One point has no step at all, and the answer is one zero vector, not an empty list.
    EXPECT_TRUE(direction_unit_vectors({{5, 5}}) == std::vector<GesturePoint>{GesturePoint{}});
}

// The result counts full turns: a right angle is 90 / 360 = 0.25, a reversal 0.5 and a closed
// circle 1.0. The circle has the widest tolerance because a simplified curve only approximates the
// full round.
TEST(CoarseTurns, MeasuresTheTurningOfTheSimplifiedShape) {
    struct Case {
        const char* name;
        std::vector<GesturePoint> stroke;
        double expected;
        double tolerance;
    };
    const Case cases[] = {
        {"straight line", line_stroke({0, 0}, {300, 120}), 0.0, 1e-12},
        {"one right angle", polyline_stroke({{0, 0}, {200, 0}, {200, 200}}), 0.25, 0.02},
        {"circle drawn once", arc_stroke({0, 0}, 100, 100, 0, 360, 200), 1.0, 0.1},
        {"there and back", polyline_stroke({{0, 0}, {200, 0}, {0, 0}}), 0.5, 0.02},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto canonical = normalize_unistroke(c.stroke);
        ASSERT_TRUE(canonical.has_value());
        EXPECT_NEAR(coarse_turns(*canonical), c.expected, c.tolerance);
    }
}

// The first stroke has a chord of sqrt(200), about 14.14, over a path of 20, which gives about
// 0.707. Without a path the quotient would be 0 / 0, so such strokes, the empty one included,
// count as straight.
TEST(Straightness, IsChordOverPathCappedAtOne) {
    EXPECT_DOUBLE_EQ(straightness({{0, 0}, {10, 0}, {10, 10}}), std::hypot(10.0, 10.0) / 20.0);
    EXPECT_DOUBLE_EQ(straightness({{0, 0}, {30, 40}}), 1.0);
    EXPECT_DOUBLE_EQ(straightness({{3, 3}, {3, 3}}), 1.0);  // no path at all
    EXPECT_DOUBLE_EQ(straightness({}), 1.0);
}

TEST(BuildSymbolTemplate, KeepsTheRawStrokeBesideItsCanonicalForm) {
    const auto raw = polyline_stroke({{10, 10}, {60, 80}, {110, 10}});
    const auto symbol = build_symbol_template(raw);
    ASSERT_TRUE(symbol.has_value());
    EXPECT_EQ(symbol->raw_points, raw);
    EXPECT_EQ(symbol->normalized_points, normalize_unistroke(raw));
}

}  // namespace
}  // namespace vortixa::gesture
