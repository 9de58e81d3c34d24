/*
 * Checks when a rejected stroke is offered for further use and how the last such offer is kept.
 * failed_stroke_offer combines a match result, the configuration and the drawn points into an
 * offer that names the closest binding and carries the stroke as a template. LastFailedStroke then
 * holds one offer at a time under a serial, and failed_stroke_json turns the current one, or none,
 * into JSON. The match results are built by hand, so no recognizer runs here.
 */
#include "recognition/failed_stroke.h"

#include "gesture/stroke_normalization.h"
#include "support/stroke_generators.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vortixa::recognition {
namespace {

// Stands for the drawn stroke. It need not resemble the stored V, because the offer goes by the
// scores in the result and does not compare the shapes again.
const testing::Stroke kCircle = testing::arc_stroke({300, 300}, 100, 100, 0, 350);

config::AppConfig one_binding() {
    config::AppConfig config;
    auto binding = testing::binding_for("vee-id", testing::polyline_stroke({{100, 100}, {160, 220}, {220, 100}}));
    binding.name = "New Tab";
    config.bindings.push_back(binding);
    return config;
}

SymbolMatchResult rejected(const char* reason, std::vector<CandidateScore> candidates) {
    SymbolMatchResult result;
    result.rejected_reason = reason;
    // Has to be read before the candidates are moved away below; an empty list has no front
    // element, hence the 0.0.
    result.confidence = candidates.empty() ? 0.0 : candidates.front().confidence;
    result.top_candidates = std::move(candidates);
    return result;
}

TEST(FailedStrokeOffer, OnlyALowConfidenceRejectionNearAStoredBindingOffersItsStroke) {
    const auto config = one_binding();
    const std::vector<CandidateScore> near_vee = {{"vee-id", 0.7, 0}};
    SymbolMatchResult accepted;
    accepted.matched = config.bindings[0];
    accepted.top_candidates = near_vee;
    struct Case {
        const char* what;
        SymbolMatchResult result;
        testing::Stroke points;
        bool offered;
    };
    // The floor itself still counts: std::nextafter gives the largest double below it, and that
    // one is refused. Since 0.7 is enough in the first row, the reversed row with the same
    // candidates fails by its reason alone, and the "deleted-id" row because the configuration no
    // longer has that binding.
    const Case cases[] = {
        {"low confidence", rejected(REASON_LOW_CONFIDENCE, near_vee), kCircle, true},
        {"low confidence at the floor", rejected(REASON_LOW_CONFIDENCE, {{"vee-id", kFailedStrokeOfferFloor, 0}}),
         kCircle, true},
        {"low confidence below the floor",
         rejected(REASON_LOW_CONFIDENCE, {{"vee-id", std::nextafter(kFailedStrokeOfferFloor, 0.0), 0}}), kCircle,
         false},
        {"a stroke unlike the closest gesture (an L far from a V)",
         rejected(REASON_LOW_CONFIDENCE, {{"vee-id", 0.013, 0}}), kCircle, false},
        {"accepted", accepted, kCircle, false},
        {"ambiguous", rejected(REASON_AMBIGUOUS, {{"vee-id", 0.8, 0}, {"other", 0.79, 0}}), kCircle, false},
        {"reversed", rejected(REASON_REVERSED, near_vee), kCircle, false},
        {"too short", rejected(REASON_STROKE_TOO_SHORT, {}), {{1, 1}}, false},
        {"no candidates", rejected(REASON_NO_CANDIDATES, {}), kCircle, false},
        {"no candidate scored", rejected(REASON_LOW_CONFIDENCE, {}), kCircle, false},
        {"binding gone meanwhile", rejected(REASON_LOW_CONFIDENCE, {{"deleted-id", 0.7, 0}}), kCircle, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto offer = failed_stroke_offer(c.result, config, c.points);
        ASSERT_EQ(offer.has_value(), c.offered);
        // Rows that expect no offer end here, as there is nothing to dereference.
        if (!offer)
            continue;
        EXPECT_EQ(offer->binding_id, "vee-id");
        EXPECT_EQ(offer->binding_name, "New Tab");
        EXPECT_EQ(offer->confidence, c.result.top_candidates.front().confidence);
        // Each row that gets this far drew kCircle, so one expected template serves them all.
        EXPECT_EQ(offer->stroke, *gesture::build_symbol_template(kCircle));
    }
}

TEST(LastFailedStroke, ClearingBySerialSparesAStrokeRememberedMeanwhile) {
    const auto config = one_binding();
    // Dereferenced unchecked: 0.7 with a stored binding is the combination the test above shows to
    // be offered.
    const auto offer = *failed_stroke_offer(rejected(REASON_LOW_CONFIDENCE, {{"vee-id", 0.7, 0}}), config, kCircle);
    LastFailedStroke last;
    EXPECT_EQ(last.current(), std::nullopt);
    EXPECT_EQ(failed_stroke_json(last.current()), nullptr);

    last.remember(offer);
    // A copy, because the next remember replaces the current stroke. The same offer remembered
    // twice still gets two serials, which is what lets clear_if tell them apart.
    const auto first = *last.current();
    last.remember(offer);
    const auto second = *last.current();
    EXPECT_NE(first.serial, second.serial);

    last.clear_if(first.serial);  // used too late: the newer stroke stays
    EXPECT_EQ(last.current(), second);
    last.clear_if(second.serial);
    EXPECT_EQ(last.current(), std::nullopt);

    // The JSON carries both forms of the stroke: the raw points keep the number drawn, while the
    // normalized ones number RESAMPLE_COUNT.
    last.remember(offer);
    const json::Json answered = failed_stroke_json(last.current());
    EXPECT_EQ(answered["bindingId"], "vee-id");
    EXPECT_EQ(answered["bindingName"], "New Tab");
    EXPECT_EQ(answered["confidence"], 0.7);
    EXPECT_EQ(answered["template"]["rawPoints"].size(), kCircle.size());
    EXPECT_EQ(answered["template"]["normalizedPoints"].size(), gesture::RESAMPLE_COUNT);
    // Unlike clear_if, this drops the current stroke whatever its serial.
    last.clear();
    EXPECT_EQ(last.current(), std::nullopt);
}

}  // namespace
}  // namespace vortixa::recognition
