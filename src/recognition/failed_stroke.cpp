/*
 * Turns a rejected stroke into an offer to learn it, keeps the latest offer, and adds it to a
 * binding on request. An offer comes from a verdict and its points, and LastFailedStroke holds one
 * at a time under its mutex, handing out copies so that a reader keeps its own while another
 * replaces it. Adding runs the same conflict check that the page can show beforehand, and changes
 * the configuration only when that finds none.
 */
#include "recognition/failed_stroke.h"

#include "config/symbol_template_json.h"
#include "gesture/stroke_normalization.h"
#include "recognition/gesture_conflict_check.h"

#include <algorithm>
#include <utility>

namespace vortixa::recognition {

std::optional<FailedStroke> failed_stroke_offer(const SymbolMatchResult& result, const config::AppConfig& config,
                                                const std::vector<gesture::GesturePoint>& points) {
    // The emptiness test must come before front() below, which needs at least one candidate.
    if (result.matched || result.rejected_reason != REASON_LOW_CONFIDENCE || result.top_candidates.empty())
        return std::nullopt;
    const CandidateScore& closest = result.top_candidates.front();
    // Written as a negated >= so that a NaN confidence is turned down too; 0.50 passes, 0.49 does
    // not.
    if (!(closest.confidence >= kFailedStrokeOfferFloor))
        return std::nullopt;
    auto binding = std::find_if(config.bindings.begin(), config.bindings.end(),
                                [&](const config::GestureBinding& b) { return b.id == closest.binding_id; });
    if (binding == config.bindings.end())
        return std::nullopt;
    auto stroke = gesture::build_symbol_template(points);
    if (!stroke)
        return std::nullopt;
    // Serial 0 marks an offer not yet remembered: remembered ones count from 1.
    return FailedStroke{std::move(*stroke), binding->id, binding->name, closest.confidence, 0};
}

void LastFailedStroke::remember(FailedStroke stroke) {
    std::lock_guard lock(m_mutex);
    // Overwrites whatever serial the caller passed. If strokes 1 and 2 are remembered in turn, a
    // late clear_if(1) leaves stroke 2 in place.
    stroke.serial = m_next_serial++;
    m_stroke = std::move(stroke);
}

void LastFailedStroke::clear() {
    std::lock_guard lock(m_mutex);
    m_stroke.reset();
}

void LastFailedStroke::clear_if(std::uint64_t serial) {
    std::lock_guard lock(m_mutex);
    if (m_stroke && m_stroke->serial == serial)
        m_stroke.reset();
}

std::optional<FailedStroke> LastFailedStroke::current() const {
    std::lock_guard lock(m_mutex);
    return m_stroke;
}

config::GestureConflict failed_stroke_conflict(const config::AppConfig& config, std::string_view id,
                                               const FailedStroke& stroke) {
    auto binding = std::find_if(config.bindings.begin(), config.bindings.end(),
                                [&](const config::GestureBinding& b) { return b.id == id; });
    if (binding == config.bindings.end())
        return {};
    auto with_stroke = config::with_added_sample(*binding, stroke.stroke);
    if (!with_stroke)
        return {};
    // The extended binding keeps its id, so the check leaves its stored form out of the rivals.
    return gesture_conflict_with_recognizer(config, *with_stroke);
}

Result<config::AddedSample> add_failed_stroke_sample(config::AppConfig& config, std::string_view id,
                                                     const FailedStroke& stroke) {
    switch (failed_stroke_conflict(config, id, stroke).level) {
    case config::GestureConflictLevel::Duplicate:
        return make_error(ErrorCode::Conflict, std::string(config::kGestureConflictDuplicateCode));
    case config::GestureConflictLevel::Similar:
        return make_error(ErrorCode::Conflict, std::string(kGestureConflictSimilarCode));
    // Also reached for an unknown id or a binding that takes no more samples; the call below then
    // gives the refusal.
    case config::GestureConflictLevel::None: break;
    }
    return config::add_binding_sample(config, id, stroke.stroke);
}

json::Json failed_stroke_json(const std::optional<FailedStroke>& stroke, const config::GestureConflict& conflict) {
    if (!stroke)
        return json::Json(nullptr);
    json::Json object = json::Json::object();
    object["bindingId"] = stroke->binding_id;
    object["bindingName"] = stroke->binding_name;
    object["confidence"] = stroke->confidence;
    object["template"] = config::to_json(stroke->stroke);
    object["conflict"] = config::to_json(conflict);
    return object;
}

}  // namespace vortixa::recognition
