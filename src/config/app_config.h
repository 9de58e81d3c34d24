#pragma once

#include "actions/action.h"
#include "gesture/gesture_point.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace vortixa::config {

enum class AppLanguage { En, Zh, ZhTw };                               // "en", "zh", "zh-TW"
enum class AppearancePreference { Auto, Light, Dark };                 // "auto", "light", "dark"
enum class ModifierKey { Command, Option, Control, Shift, Alt, Win };  // "alt"/"win" are synonyms, kept as stored

/// The smallest gesture, in screen points along the longer side of its bounding box, when the configuration does not
/// set one: a smaller stroke is a click whose hand slipped. Measured with bench/short_drag_bench.cpp against the
/// built-in gestures: drags of 22-38 points in a random direction run a gesture 5-30 % of the time, while the
/// gestures themselves are recognized 96 % of the time from 40 points on and ever less below (92 % at 36, 58 % at 28).
inline constexpr double kDefaultMinimumGestureSize = 40.0;

/// How a gesture is started. `mouse_button` stays text so that an unknown value survives reading and is repaired
/// by normalization.
struct TriggerConfig {
    std::string mouse_button = "right";
    std::vector<ModifierKey> modifiers;
    double minimum_distance = 12.0;
    double match_threshold = 0.75;
    bool show_trail = true;
    /// JSON key "minimumGestureSize", written only when set: a stroke whose bounding box is smaller on its longer
    /// side is replayed as a click. Unset means kDefaultMinimumGestureSize; 0 lets every stroke that can be
    /// recognized at all be a gesture, for users who draw small.
    std::optional<double> minimum_gesture_size;

    friend bool operator==(const TriggerConfig&, const TriggerConfig&) = default;
};

/// Extra recorded samples a binding may carry beside its template (normalization drops the rest).
inline constexpr std::size_t MAX_EXTRA_TEMPLATES = 4;

/// "In these applications, run this action instead": one entry of a binding's "actionOverrides".
struct ActionOverride {
    /// Desktop entries, as exclusions name applications (compared without ASCII case).
    std::vector<std::string> applications;
    actions::Action action;

    friend bool operator==(const ActionOverride&, const ActionOverride&) = default;
};

struct GestureBinding {
    std::string id;
    std::string name;
    std::optional<gesture::SymbolTemplate> symbol_template;  // JSON key "template"; none never matches
    /// JSON key "extraTemplates", written only when not empty: more samples of the same gesture. The binding
    /// scores as its best sample; without a template the extras never match either.
    std::vector<gesture::SymbolTemplate> extra_templates;
    actions::Action action;
    bool enabled = true;
    std::optional<std::string> color;
    /// JSON key "actionOverrides", written only when not empty: in the applications of an entry its action runs
    /// instead of `action`; the first entry naming the application wins.
    std::vector<ActionOverride> action_overrides;
    /// JSON key "onlyInApplications", written only when not empty: the binding is a candidate only over these
    /// applications (desktop entries); empty means everywhere.
    std::vector<std::string> only_in_applications;

    friend bool operator==(const GestureBinding&, const GestureBinding&) = default;
};

/// The binding's samples in their stored order: the template first, then the extras; none without a template.
/// A sample's index in this list is how pages and traces name it.
inline std::vector<const gesture::SymbolTemplate*> binding_samples(const GestureBinding& binding) {
    std::vector<const gesture::SymbolTemplate*> samples;
    if (!binding.symbol_template)
        return samples;
    samples.push_back(&*binding.symbol_template);
    for (const auto& extra : binding.extra_templates)
        samples.push_back(&extra);
    return samples;
}

struct ScratchpadConfig {
    std::optional<std::string> shortcut;
    double width = 550.0;
    double height = 200.0;

    friend bool operator==(const ScratchpadConfig&, const ScratchpadConfig&) = default;
};

struct ScreenCornersConfig {
    bool enabled = false;
    double radius = 18.0;

    friend bool operator==(const ScreenCornersConfig&, const ScreenCornersConfig&) = default;
};

struct ScreenDrawingConfig {
    std::string mouse_button = "right";
    std::vector<ModifierKey> modifiers{ModifierKey::Shift};

    friend bool operator==(const ScreenDrawingConfig&, const ScreenDrawingConfig&) = default;
};

struct ToolsConfig {
    ScratchpadConfig scratchpad;
    ScreenCornersConfig screen_corners;
    ScreenDrawingConfig screen_drawing;

    friend bool operator==(const ToolsConfig&, const ToolsConfig&) = default;
};

struct InputControlConfig {
    std::vector<std::string> excluded_application_paths;

    friend bool operator==(const InputControlConfig&, const InputControlConfig&) = default;
};

/// The whole user configuration, as stored in "config.json" and exchanged with the pages.
struct AppConfig {
    AppLanguage language = AppLanguage::En;
    AppearancePreference appearance = AppearancePreference::Auto;
    TriggerConfig trigger;
    std::vector<GestureBinding> bindings;
    ToolsConfig tools;
    InputControlConfig input_control;

    friend bool operator==(const AppConfig&, const AppConfig&) = default;
};

}  // namespace vortixa::config
