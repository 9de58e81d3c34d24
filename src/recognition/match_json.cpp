/*
 * Converts recognition verdicts and capture events to JSON. Json keeps insertion order, so the
 * order of the assignments is the key order of the output, and moving one changes the payload.
 * Absent values are written as null, and the optional and confidence numbers pass through one
 * helper that also turns NaN and infinities into null.
 */
#include "recognition/match_json.h"

#include <cmath>

namespace vortixa::recognition {
namespace {

Json text_or_null(const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); }

}  // namespace

Json number_or_null(std::optional<double> value) {
    if (!value || !std::isfinite(*value))
        return nullptr;
    return *value;
}

Json sample_index_json(const SymbolMatchResult& result) {
    // A rejected stroke may still have ranked candidates, so the match itself is tested and not
    // just the list.
    if (!result.matched || result.top_candidates.empty())
        return nullptr;
    // On acceptance the matched binding is the first candidate, so its sample index is the winning
    // one.
    return result.top_candidates.front().sample_index;
}

Json candidate_json(const CandidateScore& candidate) {
    Json json = Json::object();
    json["bindingId"] = candidate.binding_id;
    json["confidence"] = number_or_null(candidate.confidence);
    json["sampleIndex"] = candidate.sample_index;
    return json;
}

Json match_result_json(const SymbolMatchResult& result) {
    Json json = Json::object();
    json["matchedBindingId"] = result.matched ? Json(result.matched->id) : Json(nullptr);
    json["rejectedReason"] = text_or_null(result.rejected_reason);
    // The score is absent when the stroke was rejected before any binding was scored, while
    // confidence is then 0.
    json["score"] = number_or_null(result.score);
    json["confidence"] = number_or_null(result.confidence);
    json["matchThreshold"] = number_or_null(result.match_threshold);
    Json candidates = Json::array();
    for (const auto& candidate : result.top_candidates)
        candidates.push_back(candidate_json(candidate));
    json["topCandidates"] = std::move(candidates);
    json["matchedSampleIndex"] = sample_index_json(result);
    return json;
}

Json capture_event_json(const GestureCaptureEvent& event) {
    Json json = Json::object();
    json["matchedBinding"] = text_or_null(event.matched_binding);
    json["ok"] = event.ok;
    json["message"] = text_or_null(event.message);
    json["score"] = number_or_null(event.score);
    json["confidence"] = number_or_null(event.confidence);
    json["rejectedReason"] = text_or_null(event.rejected_reason);
    // With no competitors the key is left out entirely, unlike the null-valued keys above.
    if (!event.competing_bindings.empty())
        json["competingBindings"] = event.competing_bindings;
    return json;
}

}  // namespace vortixa::recognition
