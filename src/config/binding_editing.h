#pragma once

#include "common/json_reading.h"
#include "common/result.h"
#include "config/app_config.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

/// The edits the settings page makes to the configuration, as pure operations on an `AppConfig`. Callers hold the
/// configuration lock around an edit and the save that follows it; none of these functions saves.
namespace vortixa::config {

/// Error codes the page translates.
inline constexpr std::string_view kGestureConflictDuplicateCode = "gesture-conflict-duplicate";
inline constexpr std::string_view kTriggerConflictCode = "triggerConflict";
inline constexpr std::string_view kGestureNotFoundCode = "gesture-not-found";
inline constexpr std::string_view kGestureSamplesFullCode = "gesture-samples-full";

/// Similarities at or above these make a recorded gesture a duplicate of, or similar to, another binding's.
inline constexpr double kDuplicateSimilarity = 0.96;
inline constexpr double kSimilarSimilarity = 0.88;

enum class GestureConflictLevel { None, Similar, Duplicate };  // "none", "similar", "duplicate"

/// How close a recorded gesture comes to the nearest other binding. The id and name are set unless the level is
/// None; `confidence` is the best similarity found (0 when nothing could be compared).
struct GestureConflict {
    GestureConflictLevel level = GestureConflictLevel::None;
    std::optional<std::string> binding_id;
    std::optional<std::string> binding_name;
    double confidence = 0.0;

    friend bool operator==(const GestureConflict&, const GestureConflict&) = default;
};

/// The answer of a saved gesture: the whole configuration and the binding as stored, with its final id.
struct SaveGestureResult {
    AppConfig config;
    GestureBinding binding;
};

std::string_view conflict_level_name(GestureConflictLevel level);
json::Json to_json(GestureConflictLevel level);
json::Json to_json(const GestureConflict& conflict);  // "level", "bindingId", "bindingName", "confidence"
json::Json to_json(const SaveGestureResult& result);  // "config", "binding"

/// The level a best similarity earns: Duplicate from 0.96, Similar from 0.88, else None.
GestureConflictLevel conflict_level_for(double similarity);

/// Compares the candidate's recorded strokes with every other binding's (a binding with the candidate's id, when
/// that id is not empty, is the one being edited and is skipped): every sample of both, template and extra
/// templates, the closest pair giving a binding's similarity. The most similar binding wins, a later one on a
/// tie. A binding whose "only in" applications do not meet the candidate's (`application_sets_meet`) is never
/// compared. A candidate without a template or with fewer than 2 raw points conflicts with nothing.
GestureConflict gesture_conflict(const AppConfig& config, const GestureBinding& candidate);

/// Stores `binding`: a blank id is replaced by a new UUID; an existing binding with the same id is replaced in
/// place, otherwise the binding is appended; its extra samples are normalized as a save would. Answers the binding
/// as stored.
GestureBinding upsert_binding(AppConfig& config, GestureBinding binding);

/// `upsert_binding` unless the binding's gesture is a duplicate of another's, which is answered instead and leaves
/// the configuration unchanged. A similar gesture does not stop the save.
std::variant<GestureBinding, GestureConflict> try_upsert_binding(AppConfig& config, GestureBinding binding);

/// `try_upsert_binding` with a duplicate answered as the error `kGestureConflictDuplicateCode`.
Result<GestureBinding> upsert_binding_unless_duplicate(AppConfig& config, GestureBinding binding);

/// A sample added to a stored binding: the binding as stored and the new sample's index among its samples (0 the
/// template, k the k-th extra template).
struct AddedSample {
    GestureBinding binding;
    std::size_t sample_index = 0;
};

/// `binding` with `sample` as its last sample (its template when it has none), its samples normalized as stored;
/// `kGestureSamplesFullCode` when it already has the template and MAX_EXTRA_TEMPLATES extras.
Result<GestureBinding> with_added_sample(GestureBinding binding, gesture::SymbolTemplate sample);

/// Adds `sample` (a template that normalizes, as `gesture::build_symbol_template` makes them) as the last sample of the
/// first binding with exactly this id, stored as `upsert_binding_unless_duplicate` stores an edited binding; a binding
/// without a template takes it as its template. Refused, changing nothing, with `kGestureNotFoundCode` when no binding
/// has the id, `kGestureSamplesFullCode` when it already has the template and MAX_EXTRA_TEMPLATES extras, and
/// `kGestureConflictDuplicateCode` when the sample duplicates another binding's.
Result<AddedSample> add_binding_sample(AppConfig& config, std::string_view id, gesture::SymbolTemplate sample);

/// Switches the first binding with exactly this id on or off. False, and no change, when there is none.
bool set_binding_enabled(AppConfig& config, std::string_view id, bool enabled);

/// Removes every binding with exactly this id; answers how many were removed.
std::size_t delete_bindings(AppConfig& config, std::string_view id);

/// Replaces the gesture trigger and normalizes the configuration, unless the new trigger is the screen-drawing
/// trigger: then answers `kTriggerConflictCode` and changes nothing.
Result<void> replace_trigger(AppConfig& config, const TriggerConfig& trigger);

/// Replaces the screen-drawing trigger and normalizes, unless it is the gesture trigger (`kTriggerConflictCode`).
Result<void> replace_screen_drawing_trigger(AppConfig& config, const ScreenDrawingConfig& drawing);

/// Replaces the excluded applications and normalizes (paths trimmed, sorted, without blanks and duplicates).
void replace_input_control(AppConfig& config, const InputControlConfig& input_control);

/// Replaces every binding by the three presets in the configuration's language, with new ids.
void reset_default_bindings(AppConfig& config);

}  // namespace vortixa::config
