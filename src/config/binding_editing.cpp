#include "config/binding_editing.h"

#include "common/text.h"
#include "config/application_scope.h"
#include "config/config_json.h"
#include "config/default_presets.h"
#include "config/normalization.h"
#include "config/uuid.h"
#include "gesture/stroke_normalization.h"
#include "gesture/symbol_similarity.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace vortixa::config {
namespace {

// A level missing from this table would make conflict_level_name throw std::logic_error.
constexpr json::EnumName<GestureConflictLevel> kConflictLevels[] = {
    {"none", GestureConflictLevel::None},
    {"similar", GestureConflictLevel::Similar},
    {"duplicate", GestureConflictLevel::Duplicate},
};

// The canonical form to compare a stored binding by: its raw stroke normalized now, else its stored canonical form
// when that is complete.
std::optional<std::vector<gesture::GesturePoint>> comparable_form(const gesture::SymbolTemplate& symbol_template) {
    // The raw stroke comes first so that both sides of a comparison are normalized by the same
    // current code. The stored form is only a fallback, and one with a point count other than
    // RESAMPLE_COUNT is not used.
    if (auto normalized = gesture::normalize_unistroke(symbol_template.raw_points))
        return normalized;
    if (symbol_template.normalized_points.size() == gesture::RESAMPLE_COUNT)
        return symbol_template.normalized_points;
    return std::nullopt;
}

// The candidate's samples as the rotated side of a comparison: each recorded stroke normalized now (a sample that
// cannot be is left out), prepared once for all the bindings it is compared with.
std::vector<std::unique_ptr<gesture::PreparedStroke>> prepared_candidate_samples(const GestureBinding& candidate) {
    std::vector<std::unique_ptr<gesture::PreparedStroke>> prepared;
    for (const auto* sample : binding_samples(candidate)) {
        if (auto form = gesture::normalize_unistroke(sample->raw_points)) {
            prepared.push_back(std::make_unique<gesture::PreparedStroke>());
            gesture::prepare_stroke(*form, *prepared.back());
        }
    }
    return prepared;
}

// The highest similarity between any of the candidate's samples and any of the binding's, when it is above
// `floor`; otherwise a value not above `floor`. Nothing when the binding has no usable sample.
std::optional<double> best_sample_similarity(const std::vector<std::unique_ptr<gesture::PreparedStroke>>& candidate,
                                             const GestureBinding& binding, double floor) {
    // Stays empty until a usable sample has been compared, which lets the caller tell "nothing to
    // compare" from a similarity of 0.
    std::optional<double> best;
    for (const auto* sample : binding_samples(binding)) {
        auto form = comparable_form(*sample);
        if (!form)
            continue;
        const gesture::PreparedTemplate other = gesture::prepare_template(*form);
        for (const auto& stroke : candidate) {
            // The floor rises with the best pair so far: with a floor of 0.90 and a pair already
            // at 0.93, the next pair is measured against 0.93. A result at or below the floor
            // cannot raise the best, so it need not be exact.
            const double similarity = gesture::prepared_similarity(*stroke, other, std::max(floor, best.value_or(0.0)));
            best = std::max(best.value_or(0.0), similarity);
        }
    }
    return best;
}

}  // namespace

std::string_view conflict_level_name(GestureConflictLevel level) { return json::enum_name(level, kConflictLevels); }

json::Json to_json(GestureConflictLevel level) { return json::Json(conflict_level_name(level)); }

json::Json to_json(const GestureConflict& conflict) {
    json::Json object = json::Json::object();
    object["level"] = to_json(conflict.level);
    // Both keys are written even when there is no binding to name, as JSON null.
    object["bindingId"] = conflict.binding_id ? json::Json(*conflict.binding_id) : json::Json(nullptr);
    object["bindingName"] = conflict.binding_name ? json::Json(*conflict.binding_name) : json::Json(nullptr);
    object["confidence"] = conflict.confidence;
    return object;
}

json::Json to_json(const SaveGestureResult& result) {
    json::Json object = json::Json::object();
    object["config"] = to_json(result.config);
    object["binding"] = to_json(result.binding);
    return object;
}

GestureConflictLevel conflict_level_for(double similarity) {
    // The higher threshold must be tested first, since 0.97 passes both; 0.90 passes only the
    // second and is Similar.
    if (similarity >= kDuplicateSimilarity)
        return GestureConflictLevel::Duplicate;
    if (similarity >= kSimilarSimilarity)
        return GestureConflictLevel::Similar;
    return GestureConflictLevel::None;
}

GestureConflict gesture_conflict(const AppConfig& config, const GestureBinding& candidate) {
    if (!candidate.symbol_template || candidate.symbol_template->raw_points.size() < 2)
        return {};
    const auto candidate_samples = prepared_candidate_samples(candidate);
    if (candidate_samples.empty())
        return {};

    const GestureBinding* best = nullptr;
    double best_similarity = 0.0;
    for (const auto& binding : config.bindings) {
        if (!candidate.id.empty() && binding.id == candidate.id)
            continue;
        // Two gestures that are never candidates over the same application cannot be mistaken for each other.
        if (!application_sets_meet(candidate, binding))
            continue;
        // Every sample of both gestures counts; only a similarity that could become the kept one (ties go to the
        // later binding) needs to be exact.
        auto similarity =
            best_sample_similarity(candidate_samples, binding, best ? std::nextafter(best_similarity, 0.0) : 0.0);
        if (!similarity)
            continue;
        if (!best || *similarity >= best_similarity) {
            best = &binding;
            best_similarity = *similarity;
        }
    }
    if (!best)
        return {};
    GestureConflict conflict;
    conflict.level = conflict_level_for(best_similarity);
    conflict.confidence = best_similarity;
    if (conflict.level != GestureConflictLevel::None) {
        conflict.binding_id = best->id;
        conflict.binding_name = best->name;
    }
    return conflict;
}

GestureBinding upsert_binding(AppConfig& config, GestureBinding binding) {
    // Stored as the file will hold it, so that sample numbers in memory and on disk agree.
    normalize_binding_samples(binding);
    // Only the blank test uses the trimmed text. An id with spaces around other characters is kept
    // as given and must match a stored id exactly, spaces included.
    if (trim_white_space(binding.id).empty())
        binding.id = new_uuid_v4();
    auto existing = std::find_if(config.bindings.begin(), config.bindings.end(),
                                 [&](const GestureBinding& stored) { return stored.id == binding.id; });
    // Assigning in place keeps the binding's position in the list; only an unknown id goes to the
    // end.
    if (existing != config.bindings.end()) {
        *existing = binding;
        return binding;
    }
    config.bindings.push_back(binding);
    return binding;
}

std::variant<GestureBinding, GestureConflict> try_upsert_binding(AppConfig& config, GestureBinding binding) {
    // The check runs before anything is stored. An edited binding keeps its id, so its own stored
    // version does not count as a duplicate.
    GestureConflict conflict = gesture_conflict(config, binding);
    if (conflict.level == GestureConflictLevel::Duplicate)
        return conflict;
    return upsert_binding(config, std::move(binding));
}

Result<GestureBinding> upsert_binding_unless_duplicate(AppConfig& config, GestureBinding binding) {
    auto outcome = try_upsert_binding(config, std::move(binding));
    if (auto* stored = std::get_if<GestureBinding>(&outcome))
        return std::move(*stored);
    return make_error(ErrorCode::Conflict, std::string(kGestureConflictDuplicateCode));
}

Result<GestureBinding> with_added_sample(GestureBinding binding, gesture::SymbolTemplate sample) {
    if (!binding.symbol_template) {
        binding.symbol_template = std::move(sample);
        return binding;
    }
    // Counted as stored: a sample that normalization would drop does not take a place.
    normalize_binding_samples(binding);
    if (binding.extra_templates.size() >= MAX_EXTRA_TEMPLATES)
        return make_error(ErrorCode::InvalidArgument, std::string(kGestureSamplesFullCode));
    binding.extra_templates.push_back(std::move(sample));
    return binding;
}

Result<AddedSample> add_binding_sample(AppConfig& config, std::string_view id, gesture::SymbolTemplate sample) {
    auto existing = std::find_if(config.bindings.begin(), config.bindings.end(),
                                 [&](const GestureBinding& stored) { return stored.id == id; });
    if (existing == config.bindings.end())
        return make_error(ErrorCode::NotFound, std::string(kGestureNotFoundCode));
    GestureBinding edited = VORTIXA_TRY(with_added_sample(*existing, std::move(sample)));
    auto stored = VORTIXA_TRY(upsert_binding_unless_duplicate(config, std::move(edited)));
    const std::size_t index = binding_samples(stored).size() - 1;
    return AddedSample{std::move(stored), index};
}

bool set_binding_enabled(AppConfig& config, std::string_view id, bool enabled) {
    auto binding = std::find_if(config.bindings.begin(), config.bindings.end(),
                                [&](const GestureBinding& stored) { return stored.id == id; });
    if (binding == config.bindings.end())
        return false;
    binding->enabled = enabled;
    return true;
}

std::size_t delete_bindings(AppConfig& config, std::string_view id) {
    return std::erase_if(config.bindings, [&](const GestureBinding& stored) { return stored.id == id; });
}

Result<void> replace_trigger(AppConfig& config, const TriggerConfig& trigger) {
    if (pointer_triggers_conflict(trigger, config.tools.screen_drawing))
        return make_error(ErrorCode::Conflict, std::string(kTriggerConflictCode));
    config.trigger = trigger;
    normalize_defaults(config);
    return {};
}

Result<void> replace_screen_drawing_trigger(AppConfig& config, const ScreenDrawingConfig& drawing) {
    if (pointer_triggers_conflict(config.trigger, drawing))
        return make_error(ErrorCode::Conflict, std::string(kTriggerConflictCode));
    config.tools.screen_drawing = drawing;
    normalize_defaults(config);
    return {};
}

void replace_input_control(AppConfig& config, const InputControlConfig& input_control) {
    config.input_control = input_control;
    normalize_defaults(config);
}

// The whole list is replaced, so bindings the user recorded go too.
void reset_default_bindings(AppConfig& config) { config.bindings = default_preset_bindings(config.language); }

}  // namespace vortixa::config
