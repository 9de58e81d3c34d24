#pragma once

#include "recognition/recognizer.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace vortixa::recognition {

using Json = nlohmann::ordered_json;

/// Payload of the page event "gesture-captured", sent once per finished stroke.
struct GestureCaptureEvent {
    std::optional<std::string> matched_binding;  ///< the matched binding's name; none on rejection
    bool ok = false;
    std::optional<std::string> message;  ///< none on success; "Gesture not recognized: {reason}" on rejection
    std::optional<double> score;
    double confidence = 0.0;
    std::optional<std::string> rejected_reason;
    /// On an "ambiguous-candidates" rejection, the names of the two bindings that came too close, best first;
    /// empty otherwise.
    std::vector<std::string> competing_bindings = {};

    friend bool operator==(const GestureCaptureEvent&, const GestureCaptureEvent&) = default;
};

/// A JSON number, or null when the value is absent or not finite.
Json number_or_null(std::optional<double> value);

/// {"bindingId", "confidence", "sampleIndex"}.
Json candidate_json(const CandidateScore& candidate);

/// The sample of the matched binding that won (0 the template, k the k-th extra template); null on rejection.
Json sample_index_json(const SymbolMatchResult& result);

/// The offline form of a verdict, keys in this order: "matchedBindingId", "rejectedReason", "score",
/// "confidence", "matchThreshold", "topCandidates", "matchedSampleIndex"; non-finite numbers are null.
Json match_result_json(const SymbolMatchResult& result);

/// Keys in this order: "matchedBinding", "ok", "message", "score", "confidence", "rejectedReason", then
/// "competingBindings" (a list of names) only when there are competing bindings.
Json capture_event_json(const GestureCaptureEvent& event);

}  // namespace vortixa::recognition
