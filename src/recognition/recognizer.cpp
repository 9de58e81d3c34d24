#include "recognition/recognizer.h"

#include "config/application_scope.h"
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

/// One usable sample of a binding, in both directions: forwards for scoring, backwards for the reversed-stroke
/// guard.
struct PreparedSample {
    std::size_t index = 0;  // position among the binding's samples: 0 the template, k the k-th extra
    PreparedTemplate forward;
    // Filled on construction or by the first stroke that reaches the reversed-stroke guard (Preparation).
    mutable std::optional<PreparedTemplate> reversed;
};

struct PreparedBinding {
    const config::GestureBinding* binding = nullptr;
    std::size_t order = 0;  // position among the scored bindings, the tie-breaker of equal confidences
    std::size_t first_sample = 0;
    std::size_t sample_count = 0;  // the usable ones, in stored order
};

/// A binding's bounds against one stroke.
struct Candidate {
    const PreparedBinding* binding = nullptr;
    double max_upper = 0.0;  // no sample can score above this
};

struct Ranked {
    const PreparedBinding* candidate = nullptr;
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

PreparedTemplate prepared_template(const std::vector<GesturePoint>& canonical, Preparation preparation) {
    PreparedTemplate prepared = prepare_template(canonical);
    if (preparation == Preparation::Upfront)
        gesture::complete_template(prepared);
    return prepared;
}

const PreparedTemplate& reversed_template(const PreparedSample& sample, Preparation preparation) {
    if (!sample.reversed) {
        const std::vector<GesturePoint> backwards(sample.forward.points.rbegin(), sample.forward.points.rend());
        sample.reversed = prepared_template(backwards, preparation);
    }
    return *sample.reversed;
}

SymbolMatchResult rejection(SymbolMatchResult result, const char* reason) {
    result.rejected_reason = reason;
    return result;
}

}  // namespace

struct BindingMatcher::Prepared {
    Preparation preparation = Preparation::Upfront;
    std::vector<const config::GestureBinding*> enabled;  // the enabled bindings with a template, usable or not
    bool any_limited = false;                            // some of them apply only in some applications
    std::vector<PreparedBinding> bindings;
    std::vector<PreparedSample> samples;
};

namespace {

/// The binding's best sample when its confidence is above `floor`; otherwise a confidence equal to `floor` (the
/// caller then drops it, or, with a floor of 0, every sample scored 0 and the first usable one stands).
/// Samples are tried most promising first, each needing to beat the best so far, so a binding with several
/// samples costs little more than its best one. Of equal scores the lower sample index wins.
Ranked score_binding(const PreparedStroke& stroke, const PreparedBinding& candidate,
                     const std::vector<PreparedSample>& samples, const std::vector<SimilarityBounds>& bounds,
                     double floor) {
    // At most the template and MAX_EXTRA_TEMPLATES extras: preparation keeps no more.
    std::array<std::size_t, config::MAX_EXTRA_TEMPLATES + 1> by_promise{};
    const std::size_t count = candidate.sample_count;
    for (std::size_t i = 0; i < count; ++i)
        by_promise[i] = candidate.first_sample + i;
    std::stable_sort(by_promise.begin(), by_promise.begin() + static_cast<std::ptrdiff_t>(count),
                     [&](std::size_t x, std::size_t y) { return bounds[x].max_upper > bounds[y].max_upper; });
    double best = floor;
    std::optional<std::size_t> winner;
    for (std::size_t i = 0; i < count; ++i) {
        const PreparedSample& sample = samples[by_promise[i]];
        const double needed = winner && sample.index < *winner ? std::nextafter(best, 0.0) : best;
        const double confidence = bounded_similarity(stroke, sample.forward, bounds[by_promise[i]], needed);
        if (confidence > needed) {
            best = confidence;
            winner = sample.index;
        }
    }
    return Ranked{&candidate, best, winner.value_or(samples[candidate.first_sample].index)};
}

}  // namespace

double effective_match_threshold(double configured) {
    if (!std::isfinite(configured))
        return DEFAULT_MATCH_THRESHOLD;
    return std::clamp(configured, MIN_EFFECTIVE_THRESHOLD, MAX_EFFECTIVE_THRESHOLD);
}

SymbolMatchResult recognize_binding(const config::AppConfig& config, const std::vector<GesturePoint>& points,
                                    const std::optional<std::string>& application) {
    return BindingMatcher(config, Preparation::OnDemand).recognize(points, application);
}

BindingMatcher::BindingMatcher(const config::AppConfig& config, Preparation preparation) : m_config(&config) {
    auto prepared = std::make_unique<Prepared>();
    prepared->preparation = preparation;
    // A prepared sample is large: placed once, never moved by the vector growing.
    std::size_t most_samples = 0;
    for (const auto& binding : config.bindings)
        most_samples += std::min(config::binding_samples(binding).size(), config::MAX_EXTRA_TEMPLATES + 1);
    prepared->samples.reserve(most_samples);
    for (const auto& binding : config.bindings) {
        if (!binding.enabled || !binding.symbol_template)
            continue;
        prepared->enabled.push_back(&binding);
        prepared->any_limited = prepared->any_limited || !binding.only_in_applications.empty();
        PreparedBinding candidate{&binding, prepared->bindings.size(), prepared->samples.size(), 0};
        // The extras a normalized configuration keeps (the first usable ones), whatever an unnormalized one holds.
        const auto samples = config::binding_samples(binding);
        std::size_t extras = 0;
        for (std::size_t i = 0; i < samples.size() && extras < config::MAX_EXTRA_TEMPLATES; ++i) {
            auto form = gesture::canonical_template_form(*samples[i]);
            if (!form)
                continue;
            prepared->samples.push_back(PreparedSample{i, prepared_template(*form, preparation), {}});
            if (preparation == Preparation::Upfront)
                reversed_template(prepared->samples.back(), preparation);
            ++candidate.sample_count;
            if (i > 0)
                ++extras;
        }
        if (candidate.sample_count > 0)
            prepared->bindings.push_back(candidate);
    }
    m_prepared = std::move(prepared);
}

BindingMatcher::~BindingMatcher() = default;
BindingMatcher::BindingMatcher(BindingMatcher&&) noexcept = default;
BindingMatcher& BindingMatcher::operator=(BindingMatcher&&) noexcept = default;

SymbolMatchResult BindingMatcher::recognize(const std::vector<GesturePoint>& points,
                                            const std::optional<std::string>& application) const {
    const config::AppConfig& config = *m_config;
    const Prepared& prepared = *m_prepared;
    SymbolMatchResult result;
    result.match_threshold = config.trigger.match_threshold;

    // A binding limited to other applications is not a candidate at all: everything below sees only the others,
    // in their order, exactly as if the configuration held no more.
    const auto applies = [&](const config::GestureBinding& binding) {
        return !prepared.any_limited || config::binding_applies_in(binding, application);
    };
    const auto canonical = normalize_unistroke(points);
    if (!canonical)
        return rejection(std::move(result), REASON_STROKE_TOO_SHORT);
    if (std::none_of(prepared.enabled.begin(), prepared.enabled.end(),
                     [&](const config::GestureBinding* binding) { return applies(*binding); }))
        return rejection(std::move(result), REASON_NO_CANDIDATES);
    std::vector<const PreparedBinding*> candidates;
    candidates.reserve(prepared.bindings.size());
    for (const auto& binding : prepared.bindings)
        if (applies(*binding.binding))
            candidates.push_back(&binding);
    if (candidates.empty())
        return rejection(std::move(result), REASON_NO_VALID_TEMPLATES);

    const double threshold = effective_match_threshold(config.trigger.match_threshold);
    auto stroke = std::make_unique<PreparedStroke>();
    prepare_stroke(*canonical, *stroke);

    // Only the three best confidences are ever reported or decided on. Scoring the most promising bindings
    // first raises the third-best score early, and a binding then needs an exact score only when it could
    // displace the third.
    std::vector<SimilarityBounds> bounds(prepared.samples.size());
    std::vector<Candidate> by_promise;
    by_promise.reserve(candidates.size());
    for (const PreparedBinding* binding : candidates) {
        Candidate candidate{binding, 0.0};
        for (std::size_t s = binding->first_sample; s < binding->first_sample + binding->sample_count; ++s) {
            bound_similarity(*stroke, prepared.samples[s].forward, bounds[s]);
            candidate.max_upper = std::max(candidate.max_upper, bounds[s].max_upper);
        }
        by_promise.push_back(candidate);
    }
    std::stable_sort(by_promise.begin(), by_promise.end(),
                     [](const Candidate& x, const Candidate& y) { return x.max_upper > y.max_upper; });
    std::vector<Ranked> top;
    for (const Candidate& candidate : by_promise) {
        double floor = 0.0;
        if (top.size() == TOP_CANDIDATE_COUNT) {
            const Ranked& third = top.back();
            // An earlier binding displaces the third on an equal score, a later one only on a higher score.
            floor = candidate.binding->order < third.candidate->order ? std::nextafter(third.confidence, 0.0)
                                                                      : third.confidence;
        }
        const Ranked scored = score_binding(*stroke, *candidate.binding, prepared.samples, bounds, floor);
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
        for (const PreparedBinding* binding : candidates) {
            for (std::size_t s = binding->first_sample; s < binding->first_sample + binding->sample_count; ++s) {
                const PreparedSample& sample = prepared.samples[s];
                const double r = prepared_similarity(*stroke, reversed_template(sample, prepared.preparation), floor);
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
