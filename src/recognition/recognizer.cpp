#include "recognition/recognizer.h"

#include "gesture/stroke_normalization.h"
#include "gesture/symbol_similarity.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace vortixa::recognition {

using gesture::bound_similarity;
using gesture::bounded_similarity;
using gesture::GesturePoint;
using gesture::normalize_unistroke;
using gesture::prepare_stroke;
using gesture::prepare_template;
using gesture::prepared_similarity;
using gesture::PreparedStroke;
using gesture::PreparedTemplate;
using gesture::RESAMPLE_COUNT;
using gesture::SimilarityBounds;
using gesture::SymbolTemplate;

namespace {

struct ScoredTemplate {
    const config::GestureBinding* binding = nullptr;
    std::size_t order = 0;  // position among the scored templates, the tie-breaker of equal confidences
    std::vector<GesturePoint> canonical;
    PreparedTemplate prepared;
    SimilarityBounds bounds;
};

struct Ranked {
    const ScoredTemplate* candidate = nullptr;
    double confidence = 0.0;
};

bool ranks_before(const Ranked& x, const Ranked& y) {
    return x.confidence > y.confidence || (x.confidence == y.confidence && x.candidate->order < y.candidate->order);
}

/// The template's canonical form: re-normalized from its raw points so that a stale stored form never matters,
/// with the stored 64 points as the fallback.
std::optional<std::vector<GesturePoint>> template_canonical(const SymbolTemplate& symbol) {
    if (auto canonical = normalize_unistroke(symbol.raw_points))
        return canonical;
    if (symbol.normalized_points.size() == RESAMPLE_COUNT)
        return symbol.normalized_points;
    return std::nullopt;
}

/// Inserts into the best-first list of at most TOP_CANDIDATE_COUNT entries. Equal confidences keep binding order,
/// which is what a stable sort of all candidates followed by taking the first three gives.
void insert_ranked(std::vector<Ranked>& top, Ranked entry) {
    top.insert(std::find_if(top.begin(), top.end(), [&](const Ranked& r) { return ranks_before(entry, r); }), entry);
    if (top.size() > TOP_CANDIDATE_COUNT)
        top.pop_back();
}

SymbolMatchResult rejection(SymbolMatchResult result, const char* reason) {
    result.rejected_reason = reason;
    return result;
}

}  // namespace

double effective_match_threshold(double configured) {
    if (!std::isfinite(configured))
        return DEFAULT_MATCH_THRESHOLD;
    return std::clamp(configured, MIN_EFFECTIVE_THRESHOLD, MAX_EFFECTIVE_THRESHOLD);
}

SymbolMatchResult recognize_binding(const config::AppConfig& config, const std::vector<GesturePoint>& points) {
    SymbolMatchResult result;
    result.match_threshold = config.trigger.match_threshold;

    const auto canonical = normalize_unistroke(points);
    if (!canonical)
        return rejection(std::move(result), REASON_STROKE_TOO_SHORT);

    std::vector<ScoredTemplate> templates;
    bool any_candidate = false;
    for (const auto& binding : config.bindings) {
        if (!binding.enabled || !binding.symbol_template)
            continue;
        any_candidate = true;
        if (auto form = template_canonical(*binding.symbol_template)) {
            templates.push_back(ScoredTemplate{&binding, templates.size(), std::move(*form), {}, {}});
        }
    }
    if (!any_candidate)
        return rejection(std::move(result), REASON_NO_CANDIDATES);
    if (templates.empty())
        return rejection(std::move(result), REASON_NO_VALID_TEMPLATES);

    const double threshold = effective_match_threshold(config.trigger.match_threshold);
    auto stroke = std::make_unique<PreparedStroke>();
    prepare_stroke(*canonical, *stroke);

    // Only the three best confidences are ever reported or decided on. Scoring the most promising templates
    // first raises the third-best score early, and a template then needs an exact score only when it could
    // displace the third.
    std::vector<ScoredTemplate*> by_promise;
    for (auto& candidate : templates) {
        candidate.prepared = prepare_template(candidate.canonical);
        bound_similarity(*stroke, candidate.prepared, candidate.bounds);
        by_promise.push_back(&candidate);
    }
    std::stable_sort(by_promise.begin(), by_promise.end(), [](const ScoredTemplate* x, const ScoredTemplate* y) {
        return x->bounds.max_upper > y->bounds.max_upper;
    });
    std::vector<Ranked> top;
    for (const ScoredTemplate* candidate : by_promise) {
        double floor = 0.0;
        if (top.size() == TOP_CANDIDATE_COUNT) {
            const Ranked& third = top.back();
            // An earlier binding displaces the third on an equal score, a later one only on a higher score.
            floor =
                candidate->order < third.candidate->order ? std::nextafter(third.confidence, 0.0) : third.confidence;
        }
        const double confidence = bounded_similarity(*stroke, candidate->prepared, candidate->bounds, floor);
        if (top.size() < TOP_CANDIDATE_COUNT || confidence > floor)
            insert_ranked(top, Ranked{candidate, confidence});
    }

    for (const auto& entry : top) {
        result.top_candidates.push_back(CandidateScore{entry.candidate->binding->id, entry.confidence});
    }
    const double best = top.front().confidence;
    result.confidence = best;
    result.score = 1.0 - best;

    if (threshold > best)
        return rejection(std::move(result), REASON_LOW_CONFIDENCE);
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
            if (r >= REVERSAL_FLOOR && r > best + REVERSAL_MARGIN)
                return rejection(std::move(result), REASON_REVERSED);
        }
    }

    const std::string& best_id = top.front().candidate->binding->id;
    const auto matched = std::find_if(config.bindings.begin(), config.bindings.end(),
                                      [&](const config::GestureBinding& b) { return b.id == best_id; });
    result.matched = *matched;
    return result;
}

}  // namespace vortixa::recognition
