#include "gesture/symbol_similarity.h"

#include "gesture/stroke_normalization.h"
#include "support/reference_recognizer.h"
#include "support/sanitizer_build.h"
#include "support/stroke_generators.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace vortixa::gesture {
namespace {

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
    const double t = degrees * 0.017453292519943295;
    for (auto& p : points) {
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
    const auto backwards = canonical(testing::reversed(kArc));
    EXPECT_LT(symbol_similarity_from_normalized(backwards, form), 0.3);
}

TEST(SymbolSimilarity, RequiresTwoCanonicalStrokes) {
    const auto form = canonical(kArc);
    auto short_form = form;
    short_form.pop_back();
    EXPECT_EQ(symbol_similarity_from_normalized(short_form, form), 0.0);
    EXPECT_EQ(symbol_similarity_from_normalized(form, short_form), 0.0);
    EXPECT_EQ(symbol_similarity_from_normalized({}, {}), 0.0);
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
