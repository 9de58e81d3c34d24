#include "gesture/recognizer.h"

#include "gesture/stroke_normalization.h"
#include "gesture/symbol_similarity.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace vortixa::gesture {
namespace {

struct ScoredTemplate {
    const config::GestureBinding* binding = nullptr;
    std::vector<GesturePoint> canonical;
    PreparedTemplate prepared;
};

struct Ranked {
    const config::GestureBinding* binding = nullptr;
    double confidence = 0.0;
};

/// The template's canonical form: re-normalized from its raw points so that a stale stored form never matters,
/// with the stored 64 points as the fallback.
std::optional<std::vector<GesturePoint>> template_canonical(const SymbolTemplate& symbol) {
    if (auto canonical = normalize_unistroke(symbol.raw_points)) return canonical;
    if (symbol.normalized_points.size() == RESAMPLE_COUNT) return symbol.normalized_points;
    return std::nullopt;
}

/// Inserts into the best-first list of at most TOP_CANDIDATE_COUNT entries, behind entries of equal confidence,
/// which is what a stable sort of all candidates followed by taking the first three gives.
void insert_ranked(std::vector<Ranked>& top, Ranked entry) {
    auto position = std::find_if(top.begin(), top.end(),
                                 [&](const Ranked& r) { return r.confidence < entry.confidence; });
    top.insert(position, entry);
    if (top.size() > TOP_CANDIDATE_COUNT) top.pop_back();
}

SymbolMatchResult rejection(SymbolMatchResult result, const char* reason) {
    result.rejected_reason = reason;
    return result;
}

}  // namespace

double effective_match_threshold(double configured) {
    if (!std::isfinite(configured)) return DEFAULT_MATCH_THRESHOLD;
    return std::clamp(configured, MIN_EFFECTIVE_THRESHOLD, MAX_EFFECTIVE_THRESHOLD);
}

SymbolMatchResult recognize_binding(const config::AppConfig& config, const std::vector<GesturePoint>& points) {
    SymbolMatchResult result;
    result.match_threshold = config.trigger.match_threshold;

    const auto canonical = normalize_unistroke(points);
    if (!canonical) return rejection(std::move(result), REASON_STROKE_TOO_SHORT);

    std::vector<ScoredTemplate> templates;
    bool any_candidate = false;
    for (const auto& binding : config.bindings) {
        if (!binding.enabled || !binding.symbol_template) continue;
        any_candidate = true;
        if (auto form = template_canonical(*binding.symbol_template)) {
            templates.push_back(ScoredTemplate{&binding, std::move(*form), {}});
        }
    }
    if (!any_candidate) return rejection(std::move(result), REASON_NO_CANDIDATES);
    if (templates.empty()) return rejection(std::move(result), REASON_NO_VALID_TEMPLATES);

    const double threshold = effective_match_threshold(config.trigger.match_threshold);
    auto stroke = std::make_unique<PreparedStroke>();
    prepare_stroke(*canonical, *stroke);

    // Only the three best confidences are ever reported or decided on, so once three are known a candidate only
    // needs an exact score when it beats the third.
    std::vector<Ranked> top;
    for (auto& candidate : templates) {
        candidate.prepared = prepare_template(candidate.canonical);
        const double floor = top.size() == TOP_CANDIDATE_COUNT ? top.back().confidence : 0.0;
        const double confidence = prepared_similarity(*stroke, candidate.prepared, floor);
        if (top.size() < TOP_CANDIDATE_COUNT || confidence > floor) {
            insert_ranked(top, Ranked{candidate.binding, confidence});
        }
    }

    for (const auto& entry : top) result.top_candidates.push_back(CandidateScore{entry.binding->id, entry.confidence});
    const double best = top.front().confidence;
    result.confidence = best;
    result.score = 1.0 - best;

    if (threshold > best) return rejection(std::move(result), REASON_LOW_CONFIDENCE);
    if (templates.size() >= 2 && best - top[1].confidence < AMBIGUITY_MARGIN) {
        return rejection(std::move(result), REASON_AMBIGUOUS);
    }
    if (best < REVERSAL_CHECK_CEILING) {
        // A reversed score matters only when it is at least REVERSAL_FLOOR and above best + REVERSAL_MARGIN;
        // anything not above this floor fails one of the two.
        const double floor = std::max(std::nextafter(REVERSAL_FLOOR, 0.0), best + REVERSAL_MARGIN);
        std::vector<GesturePoint> reversed;
        for (const auto& candidate : templates) {
            reversed.assign(candidate.canonical.rbegin(), candidate.canonical.rend());
            const double r = prepared_similarity(*stroke, prepare_template(reversed), floor);
            if (r >= REVERSAL_FLOOR && r > best + REVERSAL_MARGIN) return rejection(std::move(result), REASON_REVERSED);
        }
    }

    const std::string& best_id = top.front().binding->id;
    const auto matched = std::find_if(config.bindings.begin(), config.bindings.end(),
                                      [&](const config::GestureBinding& b) { return b.id == best_id; });
    result.matched = *matched;
    return result;
}

}  // namespace vortixa::gesture
