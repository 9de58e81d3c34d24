#include "recognition/recognizer.h"

#include "gesture/stroke_normalization.h"
#include "gesture/symbol_similarity.h"

#include <algorithm>
#include <array>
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
using gesture::SimilarityBounds;

namespace {

struct ScoredSample {
    std::size_t index = 0;  // position among the binding's samples: 0 the template, k the k-th extra
    std::vector<GesturePoint> canonical;
    PreparedTemplate prepared;
    SimilarityBounds bounds;
};

struct ScoredBinding {
    const config::GestureBinding* binding = nullptr;
    std::size_t order = 0;              // position among the scored bindings, the tie-breaker of equal confidences
    std::vector<ScoredSample> samples;  // the usable ones, in stored order
    double max_upper = 0.0;             // no sample can score above this
};

struct Ranked {
    const ScoredBinding* candidate = nullptr;
    double confidence = 0.0;
    std::size_t sample_index = 0;
};

bool ranks_before(const Ranked& x, const Ranked& y) {
    return x.confidence > y.confidence || (x.confidence == y.confidence && x.candidate->order < y.candidate->order);
}

/// Inserts into the best-first list of at most TOP_CANDIDATE_COUNT entries. Equal confidences keep binding order,
/// which is what a stable sort of all candidates followed by taking the first three gives.
void insert_ranked(std::vector<Ranked>& top, Ranked entry) {
    top.insert(std::find_if(top.begin(), top.end(), [&](const Ranked& r) { return ranks_before(entry, r); }), entry);
    if (top.size() > TOP_CANDIDATE_COUNT)
        top.pop_back();
}

/// The binding's best sample when its confidence is above `floor`; otherwise a confidence equal to `floor` (the
/// caller then drops it, or, with a floor of 0, every sample scored 0 and the first usable one stands).
/// Samples are tried most promising first, each needing to beat the best so far, so a binding with several
/// samples costs little more than its best one. Of equal scores the lower sample index wins.
Ranked score_binding(const PreparedStroke& stroke, const ScoredBinding& candidate, double floor) {
    // At most the template and MAX_EXTRA_TEMPLATES extras: recognize_binding keeps no more.
    std::array<const ScoredSample*, config::MAX_EXTRA_TEMPLATES + 1> by_promise{};
    std::size_t count = 0;
    for (const auto& sample : candidate.samples)
        by_promise[count++] = &sample;
    std::stable_sort(
        by_promise.begin(), by_promise.begin() + static_cast<std::ptrdiff_t>(count),
        [](const ScoredSample* x, const ScoredSample* y) { return x->bounds.max_upper > y->bounds.max_upper; });
    double best = floor;
    std::optional<std::size_t> winner;
    for (std::size_t i = 0; i < count; ++i) {
        const ScoredSample& sample = *by_promise[i];
        const double needed = winner && sample.index < *winner ? std::nextafter(best, 0.0) : best;
        const double confidence = bounded_similarity(stroke, sample.prepared, sample.bounds, needed);
        if (confidence > needed) {
            best = confidence;
            winner = sample.index;
        }
    }
    return Ranked{&candidate, best, winner.value_or(candidate.samples.front().index)};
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

    std::vector<ScoredBinding> candidates;
    candidates.reserve(config.bindings.size());
    bool any_candidate = false;
    for (const auto& binding : config.bindings) {
        if (!binding.enabled || !binding.symbol_template)
            continue;
        any_candidate = true;
        ScoredBinding candidate{&binding, candidates.size(), {}, 0.0};
        // The extras a normalized configuration keeps (the first usable ones), whatever an unnormalized one holds.
        const auto samples = config::binding_samples(binding);
        // A sample is large (its prepared form and bounds): never moved once placed.
        candidate.samples.reserve(std::min(samples.size(), config::MAX_EXTRA_TEMPLATES + 1));
        std::size_t extras = 0;
        for (std::size_t i = 0; i < samples.size() && extras < config::MAX_EXTRA_TEMPLATES; ++i) {
            auto form = gesture::canonical_template_form(*samples[i]);
            if (!form)
                continue;
            candidate.samples.push_back(ScoredSample{i, std::move(*form), {}, {}});
            if (i > 0)
                ++extras;
        }
        if (!candidate.samples.empty())
            candidates.push_back(std::move(candidate));
    }
    if (!any_candidate)
        return rejection(std::move(result), REASON_NO_CANDIDATES);
    if (candidates.empty())
        return rejection(std::move(result), REASON_NO_VALID_TEMPLATES);

    const double threshold = effective_match_threshold(config.trigger.match_threshold);
    auto stroke = std::make_unique<PreparedStroke>();
    prepare_stroke(*canonical, *stroke);

    // Only the three best confidences are ever reported or decided on. Scoring the most promising bindings
    // first raises the third-best score early, and a binding then needs an exact score only when it could
    // displace the third.
    std::vector<const ScoredBinding*> by_promise;
    for (auto& candidate : candidates) {
        for (auto& sample : candidate.samples) {
            sample.prepared = prepare_template(sample.canonical);
            bound_similarity(*stroke, sample.prepared, sample.bounds);
            candidate.max_upper = std::max(candidate.max_upper, sample.bounds.max_upper);
        }
        by_promise.push_back(&candidate);
    }
    std::stable_sort(by_promise.begin(), by_promise.end(),
                     [](const ScoredBinding* x, const ScoredBinding* y) { return x->max_upper > y->max_upper; });
    std::vector<Ranked> top;
    for (const ScoredBinding* candidate : by_promise) {
        double floor = 0.0;
        if (top.size() == TOP_CANDIDATE_COUNT) {
            const Ranked& third = top.back();
            // An earlier binding displaces the third on an equal score, a later one only on a higher score.
            floor =
                candidate->order < third.candidate->order ? std::nextafter(third.confidence, 0.0) : third.confidence;
        }
        const Ranked scored = score_binding(*stroke, *candidate, floor);
        if (top.size() < TOP_CANDIDATE_COUNT || scored.confidence > floor)
            insert_ranked(top, scored);
    }

    for (const auto& entry : top) {
        result.top_candidates.push_back(
            CandidateScore{entry.candidate->binding->id, entry.confidence, entry.sample_index});
    }
    const double best = top.front().confidence;
    result.confidence = best;
    result.score = 1.0 - best;

    if (threshold > best)
        return rejection(std::move(result), REASON_LOW_CONFIDENCE);
    if (top.size() >= 2 && best - top[1].confidence < AMBIGUITY_MARGIN) {
        return rejection(std::move(result), REASON_AMBIGUOUS);
    }
    if (best < REVERSAL_CHECK_CEILING) {
        // A reversed score matters only when it is at least REVERSAL_FLOOR and above best + REVERSAL_MARGIN;
        // anything not above this floor fails one of the two.
        const double floor = std::max(std::nextafter(REVERSAL_FLOOR, 0.0), best + REVERSAL_MARGIN);
        std::vector<GesturePoint> reversed;
        for (const auto& candidate : candidates) {
            for (const auto& sample : candidate.samples) {
                reversed.assign(sample.canonical.rbegin(), sample.canonical.rend());
                const double r = prepared_similarity(*stroke, prepare_template(reversed), floor);
                if (r >= REVERSAL_FLOOR && r > best + REVERSAL_MARGIN)
                    return rejection(std::move(result), REASON_REVERSED);
            }
        }
    }

    const std::string& best_id = top.front().candidate->binding->id;
    const auto matched = std::find_if(config.bindings.begin(), config.bindings.end(),
                                      [&](const config::GestureBinding& b) { return b.id == best_id; });
    result.matched = *matched;
    return result;
}

}  // namespace vortixa::recognition
