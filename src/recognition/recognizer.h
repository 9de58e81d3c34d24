#pragma once

#include "config/app_config.h"
#include "gesture/gesture_point.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vortixa::recognition {

/// Rejection reason codes, exactly as pages and traces carry them.
inline constexpr char REASON_STROKE_TOO_SHORT[] = "stroke-too-short";
inline constexpr char REASON_NO_CANDIDATES[] = "no-candidates";
inline constexpr char REASON_NO_VALID_TEMPLATES[] = "no-valid-templates";
inline constexpr char REASON_LOW_CONFIDENCE[] = "low-confidence";
inline constexpr char REASON_AMBIGUOUS[] = "ambiguous-candidates";
inline constexpr char REASON_REVERSED[] = "reversed-stroke";

inline constexpr double DEFAULT_MATCH_THRESHOLD = 0.75;
inline constexpr double MIN_EFFECTIVE_THRESHOLD = 0.65;
inline constexpr double MAX_EFFECTIVE_THRESHOLD = 0.85;
inline constexpr double AMBIGUITY_MARGIN = 0.04;
inline constexpr double REVERSAL_CHECK_CEILING = 0.96;
inline constexpr double REVERSAL_FLOOR = 0.85;
inline constexpr double REVERSAL_MARGIN = 0.06;
inline constexpr std::size_t TOP_CANDIDATE_COUNT = 3;

/// One scored binding: its best sample's confidence.
struct CandidateScore {
    std::string binding_id;
    double confidence = 0.0;
    /// Which sample scored it: 0 is the template, k the k-th extra template. Of equal scores the first sample.
    std::size_t sample_index = 0;

    friend bool operator==(const CandidateScore&, const CandidateScore&) = default;
};

/// The recognizer's verdict on one stroke.
struct SymbolMatchResult {
    std::optional<double> score;                       ///< 1 - confidence of the best candidate; none if unscored
    std::optional<config::GestureBinding> matched;     ///< a copy of the accepted binding; none on rejection
    std::vector<CandidateScore> top_candidates;        ///< at most 3, best first, equal confidences in binding order
    std::optional<std::string> rejected_reason;        ///< a reason code; none on acceptance
    double match_threshold = DEFAULT_MATCH_THRESHOLD;  ///< the configured threshold as stored, not the clamped one
    double confidence = 0.0;                           ///< of the best candidate; 0 if none was scored

    friend bool operator==(const SymbolMatchResult&, const SymbolMatchResult&) = default;
};

/// The threshold the decision uses: the configured one clamped to 0.65 ... 0.85, or 0.75 when it is not finite.
double effective_match_threshold(double configured);

/// Scores `points` (a raw stroke in screen points) against every enabled binding with a template and applies the
/// acceptance rules (threshold, ambiguity margin, reversed-stroke guard). A binding scores as its best sample
/// (template or extra template); the ranking, the threshold and the margin compare bindings, never samples of one
/// binding, and the reversed-stroke guard looks at every sample. Reads only the bindings and the match threshold
/// of `config`. Only the bindings that apply over `application` (the desktop entry the stroke was drawn over, none
/// when unknown; `config::binding_applies_in`) take part: the result is exactly the one for a configuration without
/// the others. Pure; any thread.
SymbolMatchResult recognize_binding(const config::AppConfig& config, const std::vector<gesture::GesturePoint>& points,
                                    const std::optional<std::string>& application = std::nullopt);

/// When a matcher prepares what only some strokes need: each template's total turning and its reversed form.
enum class Preparation {
    Upfront,   ///< on construction: `recognize` never writes, so several threads may share the matcher
    OnDemand,  ///< when a stroke first needs it: cheapest for a single stroke; one thread only
};

/// `recognize_binding` for many strokes against one configuration: the templates are brought to their canonical
/// and prepared forms once, on construction, instead of once per stroke. `config` must outlive the matcher and
/// stay unchanged while it is used.
class BindingMatcher {
public:
    explicit BindingMatcher(const config::AppConfig& config, Preparation preparation = Preparation::Upfront);
    ~BindingMatcher();
    BindingMatcher(BindingMatcher&&) noexcept;
    BindingMatcher& operator=(BindingMatcher&&) noexcept;

    /// Exactly `recognize_binding(config, points, application)`.
    SymbolMatchResult recognize(const std::vector<gesture::GesturePoint>& points,
                                const std::optional<std::string>& application = std::nullopt) const;

private:
    struct Prepared;
    const config::AppConfig* m_config;
    std::unique_ptr<const Prepared> m_prepared;
};

}  // namespace vortixa::recognition
