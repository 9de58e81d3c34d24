/*
 * Scores a drawn stroke against the recorded samples of enabled bindings, then picks a binding or
 * gives a reason for rejecting the stroke. recognize_binding normalizes the stroke once, gets each
 * candidate's comparable forms from sample_forms and passes each pair to
 * symbol_similarity_from_normalized. That tries 31 small rotations, and rotation_score grades each
 * by aligned path, overall shape, starting direction and endpoints. No state is shared between
 * calls.
 */
#include "support/reference_recognizer.h"

#include "gesture/stroke_normalization.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace vortixa::reference {
namespace {

using gesture::GesturePoint;

double norm(double x, double y) { return std::sqrt(x * x + y * y); }

// Distance between the ends over path length: 1 for a straight line, 0 for a closed loop. A path
// of zero or NaN length counts as straight, which avoids dividing by zero.
double straightness_of(const std::vector<GesturePoint>& p) {
    double length = 0.0;
    for (std::size_t i = 1; i < p.size(); ++i)
        length += norm(p[i].x - p[i - 1].x, p[i].y - p[i - 1].y);
    if (!(length > 2.220446049250313e-16))
        return 1.0;
    return std::min(norm(p.back().x - p.front().x, p.back().y - p.front().y) / length, 1.0);
}

// Width over height of the bounding box. The 1e-6 floor avoids dividing by zero, and the clamp
// bounds straight lines: a horizontal one gives 5, a vertical one 0.2.
double aspect_of(const std::vector<GesturePoint>& p) {
    double min_x = p[0].x, max_x = p[0].x, min_y = p[0].y, max_y = p[0].y;
    for (const auto& q : p) {
        min_x = std::min(min_x, q.x);
        max_x = std::max(max_x, q.x);
        min_y = std::min(min_y, q.y);
        max_y = std::max(max_y, q.y);
    }
    return std::clamp(std::max(max_x - min_x, 1e-6) / std::max(max_y - min_y, 1e-6), 0.2, 5.0);
}

double start_angle_of(const std::vector<GesturePoint>& p) {
    // Index 9 for a 64-point form, so the angle does not hang on one short step. The subtraction
    // is unsigned, so p needs at least two points.
    const std::size_t to = std::min(p.size() - 1, std::size_t{10}) - 1;
    return std::atan2(p[to].y - p[0].y, p[to].x - p[0].x);
}

double rotation_score(const std::vector<GesturePoint>& a, const std::vector<GesturePoint>& b, int k, double t,
                      double g) {
    const double theta = k * 0.017453292519943295;
    double cx = 0.0, cy = 0.0;
    for (const auto& p : a) {
        cx += p.x;
        cy += p.y;
    }
    cx /= static_cast<double>(a.size());
    cy /= static_cast<double>(a.size());
    std::vector<GesturePoint> rotated;
    for (const auto& p : a) {
        rotated.push_back({cx + std::cos(theta) * (p.x - cx) - std::sin(theta) * (p.y - cy),
                           cy + std::sin(theta) * (p.x - cx) + std::cos(theta) * (p.y - cy)});
    }
    const auto& A = rotated;
    const auto& B = b;
    const auto dA = gesture::direction_unit_vectors(A);
    const auto dB = gesture::direction_unit_vectors(B);

    const std::size_t n = A.size();
    const std::size_t m = B.size();
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<double> prev(m + 1, inf);
    std::vector<double> cur(m + 1, inf);
    // Only the first row can start from zero; later rows hold infinity in column 0, so the
    // alignment must begin by pairing both first points.
    prev[0] = 0.0;
    for (std::size_t i = 1; i <= n; ++i) {
        std::fill(cur.begin(), cur.end(), inf);
        // Points pair only when their indexes differ by at most 12: row 20 covers columns 8 to 32.
        // Testing i first keeps the unsigned subtraction from wrapping.
        const std::size_t lo = std::max<std::size_t>(1, i > 12 ? i - 12 : 1);
        const std::size_t hi = std::min(m, i + 12);
        for (std::size_t j = lo; j <= hi; ++j) {
            const double dot = dA[i - 1].x * dB[j - 1].x + dA[i - 1].y * dB[j - 1].y;
            // Direction weighs 0.55, from no cost for the same heading to full cost for opposite
            // ones. Position weighs 0.45 and stops growing at a gap of about 176.8 units.
            const double local =
                0.55 * (1.0 - std::clamp(dot, -1.0, 1.0)) * 0.5 +
                0.45 * std::min(norm(B[j - 1].x - A[i - 1].x, B[j - 1].y - A[i - 1].y) / 176.77669529663686, 1.0);
            double predecessor = inf;
            // Advancing along one stroke alone costs 0.01 extra, which discourages stretching the
            // alignment.
            for (double option : {prev[j - 1], prev[j] + 0.01, cur[j - 1] + 0.01}) {
                if (!std::isnan(option) && option < predecessor)
                    predecessor = option;
            }
            cur[j] = predecessor + local;
        }
        std::swap(prev, cur);
    }
    const double w = prev[m] / static_cast<double>(std::max(n, m));
    const double d = std::clamp(1.0 - w, 0.0, 1.0);

    const double s = std::clamp(1.0 - std::abs(straightness_of(A) - straightness_of(B)), 0.0, 1.0);
    const double p = std::exp(-std::abs(std::log(aspect_of(A) / aspect_of(B))));

    const double two_pi = 2.0 * std::numbers::pi;
    double delta = std::min(std::abs(start_angle_of(A) - start_angle_of(B)), two_pi);
    // Takes the shorter way round: 170 and -170 degrees differ by 340, which becomes 20.
    delta = std::min(delta, two_pi - delta);
    const double f0 = std::clamp(1.0 - delta / 1.5708, 0.0, 1.0);
    // Full score up to about 13 degrees apart, zero from about 66 degrees. At 45 degrees f0 is 0.5
    // and f is 0.39.
    const double f = std::clamp(f0 * 1.7 - 0.46, 0.0, 1.0);

    const double start = norm(A.front().x - B.front().x, A.front().y - B.front().y);
    const double end = norm(A.back().x - B.back().x, A.back().y - B.back().y);
    double e = std::max(start, end);
    if (std::isnan(e))
        e = start;
    // Gaps up to 20 units are free; at 75 units ex is 1 and the factor is about 0.37.
    const double ex = std::max(e - 20.0, 0.0) / 55.0;
    const double endpoint = std::exp(-(ex * ex));

    // Path and shape are averaged, but the other factors multiply, so one near zero vetoes the
    // pair. With s 1, p 0.5 and d 0.9 the average is 0.8775.
    return endpoint * f * ((((0.5 * s + 0.5 * p) * 0.15 + 0.85 * d) * t) * g);
}

std::optional<std::vector<GesturePoint>> template_form(const gesture::SymbolTemplate& symbol) {
    // The raw points take precedence; the stored form serves only when they cannot be normalized
    // and it has the 64 points the comparison demands.
    if (auto canonical = gesture::normalize_unistroke(symbol.raw_points))
        return canonical;
    if (symbol.normalized_points.size() == 64)
        return symbol.normalized_points;
    return std::nullopt;
}

struct SampleForm {
    std::size_t index;  // 0 the template, k the k-th extra template
    std::vector<GesturePoint> form;
};

/// The usable samples: the template, then the first four usable extra templates.
std::vector<SampleForm> sample_forms(const config::GestureBinding& binding) {
    std::vector<SampleForm> forms;
    if (auto form = template_form(*binding.symbol_template))
        forms.push_back({0, std::move(*form)});
    // Only usable extras count towards the four, and the index keeps the original position: if the
    // second of three fails, the others get 1 and 3.
    std::size_t extras = 0;
    for (std::size_t k = 0; k < binding.extra_templates.size() && extras < 4; ++k) {
        if (auto form = template_form(binding.extra_templates[k])) {
            forms.push_back({k + 1, std::move(*form)});
            ++extras;
        }
    }
    return forms;
}

}  // namespace

double symbol_similarity_from_normalized(const std::vector<GesturePoint>& a, const std::vector<GesturePoint>& b) {
    if (a.size() != 64 || b.size() != 64)
        return 0.0;
    // A difference up to 0.25 is free; one of 0.9 leaves a factor of about 0.37.
    const double turn_excess = std::max(std::abs(gesture::coarse_turns(a) - gesture::coarse_turns(b)) - 0.25, 0.0);
    const double t = std::exp(-((turn_excess / 0.65) * (turn_excess / 0.65)));
    const double straight_excess = std::max(std::abs(straightness_of(a) - straightness_of(b)) - 0.2, 0.0);
    const double g = std::exp(-((straight_excess / 0.45) * (straight_excess / 0.45)));
    double best = 0.0;
    for (int k = -15; k <= 15; ++k) {
        const double r = rotation_score(a, b, k, t, g);
        // NaN scores are dropped, so a pair that yields nothing else ends at 0.
        if (!std::isnan(r))
            best = std::max(best, r);
    }
    return std::clamp(best, 0.0, 1.0);
}

recognition::SymbolMatchResult recognize_binding(const config::AppConfig& config,
                                                 const std::vector<GesturePoint>& points) {
    recognition::SymbolMatchResult result;
    result.match_threshold = config.trigger.match_threshold;

    std::vector<const config::GestureBinding*> candidates;
    for (const auto& binding : config.bindings) {
        if (binding.enabled && binding.symbol_template)
            candidates.push_back(&binding);
    }
    const auto canonical = gesture::normalize_unistroke(points);
    if (!canonical) {
        result.rejected_reason = "stroke-too-short";
        return result;
    }
    if (candidates.empty()) {
        result.rejected_reason = "no-candidates";
        return result;
    }
    const double configured = config.trigger.match_threshold;
    // A setting of 0.5 acts as 0.65 and one of 0.95 as 0.85; NaN or infinity becomes 0.75.
    const double threshold = std::isfinite(configured) ? std::clamp(configured, 0.65, 0.85) : 0.75;

    struct Scored {
        std::string id;
        double confidence;
        double distance;
        std::size_t sample;
    };
    std::vector<Scored> scored;
    for (const auto* candidate : candidates) {
        // A binding scores as its best sample, the first of equal ones.
        std::optional<Scored> best;
        for (const auto& sample : sample_forms(*candidate)) {
            const double confidence = symbol_similarity_from_normalized(*canonical, sample.form);
            if (!best || confidence > best->confidence)
                best = Scored{candidate->id, confidence, 1.0 - confidence, sample.index};
        }
        if (best)
            scored.push_back(*best);
    }
    if (scored.empty()) {
        result.rejected_reason = "no-valid-templates";
        return result;
    }
    std::stable_sort(scored.begin(), scored.end(),
                     [](const Scored& x, const Scored& y) { return x.confidence > y.confidence; });
    // Filled in before the checks below, so their rejections still report the leading candidates.
    for (std::size_t i = 0; i < std::min<std::size_t>(3, scored.size()); ++i) {
        result.top_candidates.push_back({scored[i].id, scored[i].confidence, scored[i].sample});
    }
    const double best = scored[0].confidence;
    result.score = scored[0].distance;
    result.confidence = best;

    if (threshold > best) {
        result.rejected_reason = "low-confidence";
        return result;
    }
    // Each candidate has at most one entry, so the runner-up is another candidate: 0.90 against
    // 0.87 is rejected.
    if (scored.size() >= 2 && best - scored[1].confidence < 0.04) {
        result.rejected_reason = "ambiguous-candidates";
        return result;
    }
    // Refuses a stroke that fits any candidate's sample backwards clearly better than the winner
    // fits forwards. Scores end at 1, so none could beat 0.96 by 0.06 and the gate only saves
    // work.
    if (best < 0.96) {
        for (const auto* candidate : candidates) {
            for (auto& sample : sample_forms(*candidate)) {
                std::reverse(sample.form.begin(), sample.form.end());
                const double r = symbol_similarity_from_normalized(*canonical, sample.form);
                if (r >= 0.85 && r > best + 0.06) {
                    result.rejected_reason = "reversed-stroke";
                    return result;
                }
            }
        }
    }
    // The winner is looked up by id, so this relies on ids being unique.
    for (const auto& binding : config.bindings) {
        if (binding.id == scored[0].id) {
            result.matched = binding;
            break;
        }
    }
    return result;
}

}  // namespace vortixa::reference
