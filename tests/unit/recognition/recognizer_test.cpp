/*
 * Runs recognize_binding on strokes whose best match is known beforehand and checks the verdict,
 * the scores and the ranked candidates. The fixed swipes and vees serve both as drawn strokes and,
 * through binding_for, as templates; config_of puts the bindings and a threshold into the
 * configuration under test. A result carries either a matched binding or a rejection reason, and
 * the tests go from unusable input and missing templates to low confidence, ambiguity and reversed
 * strokes. with_samples builds bindings with extra templates for the rules that compare several
 * samples of one binding.
 */
#include "recognition/recognizer.h"

#include "gesture/stroke_normalization.h"
#include "support/stroke_generators.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vortixa::recognition {
namespace {

using gesture::GesturePoint;
using gesture::normalize_unistroke;
using gesture::SymbolTemplate;

using testing::binding_for;
using testing::line_stroke;
using testing::polyline_stroke;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// The two swipes are the same segment drawn in opposite directions. The reversed-stroke tests
// depend on this: a left swipe is a right swipe drawn backwards.
const testing::Stroke kLeftSwipe = line_stroke({400, 300}, {100, 300});
const testing::Stroke kRightSwipe = line_stroke({100, 300}, {400, 300});
// A left-going stroke bent downwards: close to a left swipe, but not close enough to hide a reversed right swipe.
const testing::Stroke kBentLeft = polyline_stroke({{400, 300}, {250, 360}, {100, 300}});
const testing::Stroke kVee = polyline_stroke({{100, 100}, {160, 220}, {220, 100}});

// Only the threshold and the bindings differ from a default AppConfig. The default of 0.75 lies
// inside the accepted range of 0.65 to 0.85, so tests that leave it out are not affected by
// clamping.
config::AppConfig config_of(std::vector<config::GestureBinding> bindings, double threshold = 0.75) {
    config::AppConfig config;
    config.trigger.match_threshold = threshold;
    config.bindings = std::move(bindings);
    return config;
}

// Covers an empty stroke, a single point, a path only 20 long and strokes with a NaN or infinite
// coordinate. In the fourth stroke the two finite points lie about 141 apart, yet one NaN between
// them is expected to spoil the whole stroke. Such input is turned away before scoring, so there
// is no score and no candidate list, although the configuration holds a usable binding.
TEST(RecognizeBinding, RejectsUnusableStrokesAsTooShort) {
    const auto config = config_of({binding_for("v", kVee)});
    const std::vector<std::vector<GesturePoint>> strokes{
        {}, {{5, 5}}, {{0, 0}, {20, 0}}, {{0, 0}, {nan, 10}, {100, 100}}, {{0, 0}, {inf, 0}}, {{-inf, 0}, {5, 5}}};
    for (const auto& stroke : strokes) {
        const auto result = recognize_binding(config, stroke);
        EXPECT_EQ(result.rejected_reason, REASON_STROKE_TOO_SHORT);
        EXPECT_FALSE(result.score.has_value());
        EXPECT_EQ(result.confidence, 0.0);
        EXPECT_TRUE(result.top_candidates.empty());
        EXPECT_FALSE(result.matched.has_value());
    }
}

TEST(RecognizeBinding, OnlyEnabledBindingsWithTemplatesAreCandidates) {
    auto disabled = binding_for("off", kVee, false);
    auto without_template = binding_for("none", kVee);
    without_template.symbol_template.reset();
    EXPECT_EQ(recognize_binding(config_of({}), kVee).rejected_reason, REASON_NO_CANDIDATES);
    EXPECT_EQ(recognize_binding(config_of({disabled, without_template}), kVee).rejected_reason, REASON_NO_CANDIDATES);

    // A disabled right swipe must not turn a bent left stroke into a reversed-stroke rejection.
    const auto result = recognize_binding(
        config_of({binding_for("right", kRightSwipe, false), binding_for("bent", kBentLeft)}, 0.65), kLeftSwipe);
    // The same two bindings, stroke and threshold give REASON_REVERSED in
    // StrokeDrawnAgainstATemplateIsReversed, where the right swipe is enabled. The disabled flag
    // is the only difference.
    EXPECT_FALSE(result.rejected_reason.has_value());
    ASSERT_TRUE(result.matched.has_value());
    EXPECT_EQ(result.matched->id, "bent");
}

// Raw points are the preferred source of a template. Here they are replaced by two points that
// cannot be normalized, which leaves the stored normalized points of the vee to be compared; they
// still give a perfect match.
TEST(RecognizeBinding, FallsBackToStoredCanonicalPointsOnlyWhenThereAreSixtyFour) {
    auto fallback = binding_for("stored", kVee);
    fallback.symbol_template->raw_points = {{0, 0}, {3, 3}};  // too short to normalize
    const auto accepted = recognize_binding(config_of({fallback}), kVee);
    ASSERT_TRUE(accepted.matched.has_value());
    EXPECT_EQ(accepted.matched->id, "stored");
    EXPECT_NEAR(accepted.confidence, 1.0, 1e-12);

    // One point fewer makes the stored form unusable as well. The binding is enabled and has a
    // template, so the reason is REASON_NO_VALID_TEMPLATES and not REASON_NO_CANDIDATES.
    fallback.symbol_template->normalized_points.pop_back();
    const auto rejected = recognize_binding(config_of({fallback}), kVee);
    EXPECT_EQ(rejected.rejected_reason, REASON_NO_VALID_TEMPLATES);
    EXPECT_TRUE(rejected.top_candidates.empty());
}

TEST(RecognizeBinding, AcceptsTheBestCandidateWithAFullCopyOfItsBinding) {
    auto vee = binding_for("v", kVee);
    vee.color = "#ec4899";
    vee.name = "V Gesture";
    const auto result =
        recognize_binding(config_of({binding_for("left", kLeftSwipe), vee, binding_for("right", kRightSwipe)}), kVee);
    ASSERT_TRUE(result.matched.has_value());
    // Compares the whole binding, including the colour and name set above, so a result that
    // carried over just the id would fail here.
    EXPECT_EQ(*result.matched, vee);
    EXPECT_FALSE(result.rejected_reason.has_value());
    EXPECT_NEAR(result.confidence, 1.0, 1e-12);
    ASSERT_TRUE(result.score.has_value());
    // Score and confidence run in opposite directions: a perfect match has score 0 and confidence
    // 1.
    EXPECT_NEAR(*result.score, 0.0, 1e-12);
    // The two swipes lose but are still listed, since the candidate list ranks the scored bindings
    // and not just the winner.
    ASSERT_EQ(result.top_candidates.size(), 3u);
    EXPECT_EQ(result.top_candidates[0].binding_id, "v");
    EXPECT_EQ(result.match_threshold, 0.75);
}

// Finite thresholds are held between 0.65 and 0.85, so 0.5 works as 0.65 and 0.95 as 0.85. NaN and
// both infinities become 0.75; positive infinity is not treated as a large number and cut to 0.85.
// The result still reports the configured value, not the one used for the decision.
TEST(RecognizeBinding, ThresholdIsClampedButReportedAsConfigured) {
    struct Case {
        double configured;
        double effective;
    };
    const Case cases[] = {{0.5, 0.65}, {0.65, 0.65}, {0.75, 0.75}, {0.95, 0.85},
                          {nan, 0.75}, {inf, 0.75},  {-inf, 0.75}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.configured);
        EXPECT_EQ(effective_match_threshold(c.configured), c.effective);
        const auto result = recognize_binding(config_of({binding_for("v", kVee)}, c.configured), kLeftSwipe);
        // NaN is not equal to itself, so EXPECT_EQ would fail on a correct result.
        if (std::isnan(c.configured)) {
            EXPECT_TRUE(std::isnan(result.match_threshold));
        } else {
            EXPECT_EQ(result.match_threshold, c.configured);
        }
    }
    // The bent stroke scores about 0.81 against a left swipe: accepted at 0.65 and 0.75, rejected at 0.85.
    for (double threshold : {0.5, 0.75, 0.95}) {
        const auto result = recognize_binding(config_of({binding_for("left", kLeftSwipe)}, threshold), kBentLeft);
        // These bounds keep the cases below meaningful: a confidence between 0.75 and 0.85 passes
        // the two lower effective thresholds and fails the highest. If the bent stroke is changed,
        // its confidence has to stay in this gap.
        EXPECT_GT(result.confidence, 0.75);
        EXPECT_LT(result.confidence, 0.85);
        EXPECT_EQ(result.rejected_reason,
                  threshold > 0.9 ? std::optional<std::string>(REASON_LOW_CONFIDENCE) : std::nullopt);
    }
}

// Two bindings that fit equally well leave no margin between first and second place, so neither is
// chosen even though both match perfectly. The ids are "second" and then "first" so that sorting
// ties by id would show up as a wrong order.
TEST(RecognizeBinding, CloseRunnersUpMakeTheResultAmbiguous) {
    // Identical templates tie: ambiguous, and the tie keeps binding order.
    const auto tie = recognize_binding(config_of({binding_for("second", kVee), binding_for("first", kVee)}), kVee);
    EXPECT_EQ(tie.rejected_reason, REASON_AMBIGUOUS);
    ASSERT_EQ(tie.top_candidates.size(), 2u);
    EXPECT_EQ(tie.top_candidates[0].binding_id, "second");
    EXPECT_EQ(tie.top_candidates[1].binding_id, "first");
    EXPECT_NEAR(*tie.score, 0.0, 1e-12);  // rejections keep the scores

    // A single binding is never ambiguous.
    EXPECT_FALSE(recognize_binding(config_of({binding_for("v", kVee)}), kVee).rejected_reason.has_value());
}

// The bent template is the best candidate and reaches the threshold, so on its own it would be
// accepted. The right swipe fits the stroke better once direction is turned round, and that vetoes
// the match. The confidence check at the end shows that the rejection does not come from a low
// score.
TEST(RecognizeBinding, StrokeDrawnAgainstATemplateIsReversed) {
    const auto result = recognize_binding(
        config_of({binding_for("right", kRightSwipe), binding_for("bent", kBentLeft)}, 0.65), kLeftSwipe);
    EXPECT_EQ(result.rejected_reason, REASON_REVERSED);
    EXPECT_FALSE(result.matched.has_value());
    ASSERT_EQ(result.top_candidates.size(), 2u);
    EXPECT_EQ(result.top_candidates[0].binding_id, "bent");
    EXPECT_GE(result.confidence, 0.65);
}

// The tips of the six vees rise in steps of 8, from y = 220 for binding "0" to y = 180 for binding
// "5". Binding "0" is therefore the same shape as the drawn kVee and has to come first; three of
// the six are cut from the list.
TEST(RecognizeBinding, ReportsAtMostThreeCandidatesBestFirst) {
    std::vector<config::GestureBinding> bindings;
    for (int i = 0; i < 6; ++i) {
        bindings.push_back(
            binding_for(std::to_string(i), polyline_stroke({{100, 100}, {160, 220.0 - i * 8}, {220, 100}})));
    }
    const auto result = recognize_binding(config_of(bindings), kVee);
    ASSERT_EQ(result.top_candidates.size(), 3u);
    EXPECT_EQ(result.top_candidates[0].binding_id, "0");
    EXPECT_GE(result.top_candidates[0].confidence, result.top_candidates[1].confidence);
    EXPECT_GE(result.top_candidates[1].confidence, result.top_candidates[2].confidence);
    EXPECT_EQ(result.confidence, result.top_candidates[0].confidence);
}

// Builds a binding whose samples are numbered as the recognizer reports them: the template made
// from stroke is sample 0 and the extras follow from 1. An extra that cannot be normalized is
// still added, with an empty normalized form, so it offers no stored points to fall back on.
config::GestureBinding with_samples(const std::string& id, const testing::Stroke& stroke,
                                    const std::vector<testing::Stroke>& extras, bool enabled = true) {
    auto binding = binding_for(id, stroke, enabled);
    for (const auto& extra : extras)
        binding.extra_templates.push_back(
            SymbolTemplate{extra, normalize_unistroke(extra).value_or(testing::Stroke{})});
    return binding;
}

TEST(RecognizeBinding, BindingsScoreAsTheirBestSampleAndRulesCompareBindings) {
    const testing::Stroke too_short{{0, 0}, {3, 3}};
    struct Case {
        const char* what;
        std::vector<config::GestureBinding> bindings;
        testing::Stroke stroke;
        double threshold;
        std::optional<std::string> reason;
        std::optional<std::string> matched;
        std::optional<std::size_t> sample;  // of the best candidate, where it is decided
    };
    // An empty reason means the stroke is accepted, and an empty matched means it is rejected. In
    // the first row the samples are left swipe 0, right swipe 1 and vee 2, so a drawn vee reports
    // 2. In the reversed row "bent" is the best candidate through its sample 0, while the right
    // swipe that vetoes it is sample 1 of the other binding.
    const Case cases[] = {
        {"an extra sample wins", {with_samples("v", kLeftSwipe, {kRightSwipe, kVee})}, kVee, 0.75, {}, "v", 2},
        {"the template is a sample too", {with_samples("v", kVee, {kLeftSwipe})}, kVee, 0.75, {}, "v", 0},
        {"of equal samples the first", {with_samples("v", kLeftSwipe, {kVee, kVee})}, kVee, 0.75, {}, "v", 1},
        {"unusable extras are skipped", {with_samples("v", kVee, {too_short})}, kVee, 0.75, {}, "v", 0},
        {"two samples of one binding are never ambiguous",
         {with_samples("v", kVee, {kVee}), binding_for("l", kLeftSwipe)},
         kVee,
         0.75,
         {},
         "v",
         0},
        {"the margin compares the best samples of bindings",
         {with_samples("a", kLeftSwipe, {kVee}), binding_for("b", kVee)},
         kVee,
         0.75,
         REASON_AMBIGUOUS,
         {},
         1},
        {"a sample below the threshold leaves the binding below it",
         {with_samples("l", kLeftSwipe, {kRightSwipe})},
         kVee,
         0.75,
         REASON_LOW_CONFIDENCE,
         {},
         {}},
        {"the reversed guard looks at extra samples",
         {with_samples("right", kVee, {kRightSwipe}), binding_for("bent", kBentLeft)},
         kLeftSwipe,
         0.65,
         REASON_REVERSED,
         {},
         0},
        {"without that extra the same stroke is accepted",
         {binding_for("right", kVee), binding_for("bent", kBentLeft)},
         kLeftSwipe,
         0.65,
         {},
         "bent",
         0},
        {"a disabled binding's samples never count",
         {with_samples("right", kVee, {kRightSwipe}, false), binding_for("bent", kBentLeft)},
         kLeftSwipe,
         0.65,
         {},
         "bent",
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto result = recognize_binding(config_of(c.bindings, c.threshold), c.stroke);
        EXPECT_EQ(result.rejected_reason, c.reason);
        EXPECT_EQ(result.matched ? std::optional<std::string>(result.matched->id) : std::nullopt, c.matched);
        // Rejected rows have candidates too, and front() below needs at least one.
        ASSERT_FALSE(result.top_candidates.empty());
        // The low-confidence row leaves the sample open, because neither swipe is a clear best fit
        // for a vee.
        if (c.sample) {
            EXPECT_EQ(result.top_candidates.front().sample_index, *c.sample);
        }
    }

    // Extras without a template never match: the binding has no symbol.
    auto orphan = with_samples("v", kVee, {kVee});
    orphan.symbol_template.reset();
    EXPECT_EQ(recognize_binding(config_of({orphan}), kVee).rejected_reason, REASON_NO_CANDIDATES);
}

TEST(RecognizeBinding, HandlesAMillionPointStroke) {
    testing::Stroke huge;
    huge.reserve(1'000'000);
    for (int i = 0; i < 1'000'000; ++i) {
        // Dividing by 999,999 makes t run from 0 to exactly 1. The stroke goes from (100, 100)
        // through about (160, 160) at t = 0.5 to (100, 220), which are the three corners of the
        // "wedge" template below.
        const double t = i / 999'999.0;
        huge.push_back({100 + 60 * (t < 0.5 ? 2 * t : 2 - 2 * t), 100 + 120 * t});  // a V lying on its side
    }
    const auto result =
        recognize_binding(config_of({binding_for("v", kVee),
                                     binding_for("wedge", polyline_stroke({{100, 100}, {160, 160}, {100, 220}}))}),
                          huge);
    ASSERT_TRUE(result.matched.has_value());
    EXPECT_EQ(result.matched->id, "wedge");
}

}  // namespace
}  // namespace vortixa::recognition
