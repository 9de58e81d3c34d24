/*
 * Tests the similarity score of two canonical strokes, first on shapes whose answer is known and
 * then against slower, directly written calculations. The fast route prepares a stroke and a
 * template and then asks for their similarity above a floor, which lets it give up early on
 * hopeless rotations. The tests hold that route to two promises: its lower bound never exceeds the
 * real warping distance, and a score above the floor comes out the same as without pruning.
 */
#include "gesture/symbol_similarity.h"

#include "gesture/stroke_normalization.h"
#include "support/reference_recognizer.h"
#include "support/sanitizer_build.h"
#include "support/stroke_generators.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace vortixa::gesture {
namespace {

// A stroke that cannot be normalized is reported as a failure and gives an empty list, so the
// calling test runs on instead of reading a missing value.
std::vector<GesturePoint> canonical(const std::vector<GesturePoint>& raw) {
    auto form = normalize_unistroke(raw);
    EXPECT_TRUE(form.has_value());
    return form.value_or(std::vector<GesturePoint>{});
}

std::vector<GesturePoint> rotated_about_centroid(std::vector<GesturePoint> points, double degrees) {
    double cx = 0, cy = 0;
    for (const auto& p : points) {
        cx += p.x / static_cast<double>(points.size());
        cy += p.y / static_cast<double>(points.size());
    }
    // The factor is pi / 180. A positive angle turns the x axis towards the y axis: at 90 degrees
    // the offset (1, 0) becomes (0, 1).
    const double t = degrees * 0.017453292519943295;
    for (auto& p : points) {
        // Both offsets are taken before the point is overwritten, since each new coordinate needs
        // the old x and the old y.
        const double dx = p.x - cx, dy = p.y - cy;
        p = {cx + std::cos(t) * dx - std::sin(t) * dy, cy + std::sin(t) * dx + std::cos(t) * dy};
    }
    return points;
}

const std::vector<GesturePoint> kArc = testing::arc_stroke({400, 300}, 120, 90, 180, 200);
const std::vector<GesturePoint> kVee = testing::polyline_stroke({{100, 100}, {160, 220}, {220, 100}});

TEST(SymbolSimilarity, IdenticalStrokesAreFullyAlike) {
    for (const auto& raw : {kArc, kVee}) {
        const auto form = canonical(raw);
        EXPECT_DOUBLE_EQ(symbol_similarity_from_normalized(form, form), 1.0);
    }
}

TEST(SymbolSimilarity, SmallRotationsAreRealignedLargeOnesAreNot) {
    const auto form = canonical(kVee);
    // The stroke is rotated by -10 degrees, so rotating it back by +10 realigns it.
    EXPECT_NEAR(symbol_similarity_from_normalized(rotated_about_centroid(form, -10), form), 1.0, 1e-9);
    EXPECT_LT(symbol_similarity_from_normalized(rotated_about_centroid(form, 40), form), 0.8);
}

TEST(SymbolSimilarity, ReversedStrokeScoresLow) {
    const auto form = canonical(kArc);
    // The reversed arc covers the same places in the opposite order, so a low score shows that
    // drawing direction counts.
    const auto backwards = canonical(testing::reversed(kArc));
    EXPECT_LT(symbol_similarity_from_normalized(backwards, form), 0.3);
}

TEST(SymbolSimilarity, RequiresTwoCanonicalStrokes) {
    const auto form = canonical(kArc);
    auto short_form = form;
    // One point fewer than the canonical 64 is enough to be refused, on either side, with a score
    // of exactly 0.
    short_form.pop_back();
    EXPECT_EQ(symbol_similarity_from_normalized(short_form, form), 0.0);
    EXPECT_EQ(symbol_similarity_from_normalized(form, short_form), 0.0);
    EXPECT_EQ(symbol_similarity_from_normalized({}, {}), 0.0);
}

/// The banded warping distance written out directly, to hold the envelope bound against.
double exact_warping_distance(const PreparedStroke::Rotation& a, const PreparedTemplate& b) {
    const double infinity = std::numeric_limits<double>::infinity();
    // Index 0 stands for "no point matched yet". It is 0 only before the first row and infinite
    // afterwards, so every path has to start by matching the two first points.
    std::vector<double> prev(65, infinity), cur(65, infinity);
    prev[0] = 0.0;
    for (int i = 1; i <= 64; ++i) {
        // The two rows are swapped and reused, so old values must be cleared or cells outside the
        // band would look reachable.
        std::fill(cur.begin(), cur.end(), infinity);
        const auto& pa = a.points[static_cast<std::size_t>(i - 1)];
        const auto& da = a.directions[static_cast<std::size_t>(i - 1)];
        // A point may only be matched with points at most 12 places away: for i = 1 that is 1 to
        // 13, for i = 20 it is 8 to 32.
        for (int j = std::max(1, i - 12); j <= std::min(64, i + 12); ++j) {
            const auto& pb = b.points[static_cast<std::size_t>(j - 1)];
            const auto& db = b.directions[static_cast<std::size_t>(j - 1)];
            // Direction weighs 0.55 and position 0.45. Equal directions cost 0, a right angle
            // 0.275 and opposite ones 0.55; the distance part is capped, so one match costs at
            // most 1.
            const double cost = 0.55 * (1.0 - std::clamp(da.x * db.x + da.y * db.y, -1.0, 1.0)) * 0.5 +
                                0.45 * std::min(std::hypot(pb.x - pa.x, pb.y - pa.y) / 176.77669529663686, 1.0);
            const auto k = static_cast<std::size_t>(j);
            // A diagonal step is free, while matching one point again on either side costs 0.01
            // extra.
            cur[k] = std::min({prev[k - 1], prev[k] + 0.01, cur[k - 1] + 0.01}) + cost;
        }
        std::swap(prev, cur);
    }
    return prev[64];
}

TEST(SymbolSimilarity, EnvelopeBoundNeverExceedsTheWarpingDistance) {
    // Pairs where the bound is tight (the same stroke), nearly tight (a redrawn copy, a small rotation), loose
    // (other shapes, a reversed stroke, strokes far apart) and degenerate (a straight line, a stroke with a pause).
    std::mt19937_64 random(29);
    const auto line = testing::line_stroke({100, 100}, {400, 100});
    auto paused = testing::polyline_stroke({{100, 100}, {200, 200}});
    // Thirty copies go in before the point they repeat, so 31 samples in a row share one position.
    paused.insert(paused.begin() + 10, 30, paused[10]);
    const struct {
        const char* name;
        std::vector<GesturePoint> a;
        std::vector<GesturePoint> b;
    } cases[] = {
        {"same arc", canonical(kArc), canonical(kArc)},
        {"same vee", canonical(kVee), canonical(kVee)},
        {"redrawn vee", canonical(testing::jittered(kVee, 5.0, random)), canonical(kVee)},
        {"vee turned 7 degrees", rotated_about_centroid(canonical(kVee), 7), canonical(kVee)},
        {"arc against vee", canonical(kArc), canonical(kVee)},
        {"reversed arc", canonical(testing::reversed(kArc)), canonical(kArc)},
        {"line against arc", canonical(line), canonical(kArc)},
        {"pause against line", canonical(paused), canonical(line)},
        {"random pair", canonical(testing::polyline_stroke({{0, 0}, {300, 50}, {20, 200}, {250, 260}})),
         canonical(testing::arc_stroke({0, 0}, 200, 60, 90, -270))},
    };
    auto stroke = std::make_unique<PreparedStroke>();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        prepare_stroke(c.a, *stroke);
        const auto prepared = prepare_template(c.b);
        complete_template(prepared);
        for (const auto& rotation : stroke->rotations) {
            // Entry 0 bounds the whole path and the last entry bounds what is left after the final
            // point, which must be exactly 0.
            std::array<double, CANONICAL_POINTS + 1> suffix;
            envelope_bound(rotation, prepared, suffix);
            // The bound is used to discard rotations, so one that came out too high could throw
            // away the best match.
            ASSERT_LE(suffix[0], exact_warping_distance(rotation, prepared));
            ASSERT_EQ(suffix[CANONICAL_POINTS], 0.0);
        }
        // A floor just below the score must never prune the rotation that reaches it.
        const double exact = reference::symbol_similarity_from_normalized(c.a, c.b);
        // With a score of 0 there is nothing above a floor to find. Otherwise the floor is the
        // closest double below the score, the tightest one that must still let it through.
        if (exact > 0.0) {
            ASSERT_NEAR(prepared_similarity(*stroke, prepared, std::nextafter(exact, 0.0)), exact, 1e-12);
        }
    }
}

TEST(SymbolSimilarity, MatchesTheDirectDefinitionAndHonoursTheFloor) {
    std::mt19937_64 random(11);
    int compared = 0;
    auto stroke = std::make_unique<PreparedStroke>();
#ifdef VORTIXA_UNDER_ASAN
    constexpr int pairs = 60;
#else
    constexpr int pairs = 300;
#endif
    // Only pairs that normalize are counted, so strokes too poor to use do not reduce the number
    // of comparisons.
    while (compared < pairs) {
        const auto a = normalize_unistroke(testing::random_stroke(random));
        // Every third pair compares a stroke with a jittered copy of itself, so that high scores are covered.
        const auto b = compared % 3 == 0 && a ? normalize_unistroke(testing::jittered(*a, 6.0, random))
                                              : normalize_unistroke(testing::random_stroke(random));
        if (!a || !b)
            continue;
        ++compared;
        const double expected = reference::symbol_similarity_from_normalized(*a, *b);
        ASSERT_NEAR(symbol_similarity_from_normalized(*a, *b), expected, 1e-12);

        prepare_stroke(*a, *stroke);
        const auto prepared = prepare_template(*b);
        for (double floor : {0.0, 0.3, 0.6, 0.85, 0.99}) {
            const double bounded = prepared_similarity(*stroke, prepared, floor);
            // Above the floor the score must be exact; otherwise the result only has to stay at or
            // below the floor and is no score to rely on. For a score of 0.7, the floors 0, 0.3
            // and 0.6 must return 0.7, while 0.85 and 0.99 may return anything up to themselves.
            if (expected > floor) {
                ASSERT_NEAR(bounded, expected, 1e-12) << floor;
            } else {
                ASSERT_LE(bounded, floor);
            }
        }
    }
}

}  // namespace
}  // namespace vortixa::gesture
