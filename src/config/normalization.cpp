/*
 * Repairs a configuration in place and reports whether anything was altered. normalize_defaults
 * drives the helpers and gathers their answers with |=, which, unlike ||, still runs each helper
 * after an earlier one reported a change. Helpers compare before they assign, so values already in
 * order report nothing. Order matters for the pointer triggers: both are brought to canonical form
 * before they are checked for a clash.
 */
#include "config/normalization.h"

#include "common/text.h"
#include "config/preset_names.h"
#include "gesture/stroke_normalization.h"

#include <algorithm>
#include <cmath>

namespace vortixa::config {
namespace {

// Only the first key of a list counts: the trigger is held with at most one modifier.
std::vector<ModifierKey> canonical_modifiers(const std::vector<ModifierKey>& modifiers) {
    if (modifiers.empty())
        return {};
    // {Alt, Shift} becomes {Option}: Shift is dropped and Alt is renamed.
    return {canonical_modifier_key(modifiers.front())};
}

// `value` is taken by value, so it may be built from `target` itself. A NaN target equals nothing
// and is therefore replaced.
template <typename T>
bool assign_if_different(T& target, T value) {
    if (target == value)
        return false;
    target = std::move(value);
    return true;
}

// The side buttons came later: an older build repairs them to "right" rather than refusing the file.
bool normalize_button(std::string& button) {
    if (button == "middle" || button == "right" || button == "back" || button == "forward")
        return false;
    button = "right";
    return true;
}

// Only the name decides: a binding that carries a preset's name in one language is renamed to the
// configured one, whatever its stroke or action. Other names stay.
bool normalize_preset_names(AppConfig& config) {
    bool changed = false;
    for (auto& binding : config.bindings) {
        if (auto preset = preset_named(binding.name))
            changed |= assign_if_different(binding.name, std::string(preset_name(*preset, config.language)));
    }
    return changed;
}

// Trimming comes before sorting so that " /b" and "/b" become equal, and sorting before unique,
// which drops only adjacent repeats. {" /b", "/a", "/b", ""} becomes {"/a", "/b"}.
bool normalize_excluded_paths(std::vector<std::string>& paths) {
    std::vector<std::string> cleaned;
    cleaned.reserve(paths.size());
    for (const auto& path : paths) {
        std::string_view trimmed = trim_white_space(path);
        if (!trimmed.empty())
            cleaned.emplace_back(trimmed);
    }
    std::stable_sort(cleaned.begin(), cleaned.end());
    cleaned.erase(std::unique(cleaned.begin(), cleaned.end()), cleaned.end());
    return assign_if_different(paths, std::move(cleaned));
}

bool normalize_shortcut(std::optional<std::string>& shortcut) {
    if (!shortcut)
        return false;
    std::string_view trimmed = trim_white_space(*shortcut);
    if (trimmed.empty()) {
        shortcut.reset();
        return true;
    }
    return assign_if_different(*shortcut, std::string(trimmed));
}

// The fallback is only for NaN and infinities; a finite value that is too small rises to the
// minimum. For the scratchpad width, 300 becomes 450 but NaN becomes 550.
bool raise_finite_to(double& value, double minimum, double fallback) {
    if (!std::isfinite(value))
        return assign_if_different(value, fallback);
    return assign_if_different(value, std::max(value, minimum));
}

}  // namespace

ModifierKey canonical_modifier_key(ModifierKey key) {
    switch (key) {
    case ModifierKey::Alt: return ModifierKey::Option;
    case ModifierKey::Win: return ModifierKey::Command;
    default: return key;
    }
}

// Canonicalizes both sides itself, so it also answers correctly for triggers that have not been
// normalized: {Alt} and {Option, Shift} on the same button conflict.
bool pointer_triggers_conflict(const TriggerConfig& trigger, const ScreenDrawingConfig& drawing) {
    if (trigger.mouse_button != drawing.mouse_button)
        return false;
    return canonical_modifiers(trigger.modifiers) == canonical_modifiers(drawing.modifiers);
}

bool normalize_binding_samples(GestureBinding& binding) {
    auto& extras = binding.extra_templates;
    const std::size_t before = extras.size();
    // Unusable samples go first so that they do not take places under the limit. Both steps only
    // remove, so comparing sizes is enough to detect a change.
    std::erase_if(extras, [](const gesture::SymbolTemplate& extra) {
        return !gesture::canonical_template_form(extra).has_value();
    });
    if (extras.size() > MAX_EXTRA_TEMPLATES)
        extras.resize(MAX_EXTRA_TEMPLATES);
    return extras.size() != before;
}

bool normalize_defaults(AppConfig& config) {
    bool changed = normalize_preset_names(config);
    for (auto& binding : config.bindings)
        changed |= normalize_binding_samples(binding);

    TriggerConfig& trigger = config.trigger;
    changed |= assign_if_different(trigger.modifiers, canonical_modifiers(trigger.modifiers));
    changed |= normalize_button(trigger.mouse_button);
    // Written as a negated comparison so that NaN is repaired too.
    if (!(trigger.minimum_distance > 0.0))
        changed |= assign_if_different(trigger.minimum_distance, 12.0);
    // A size that is not a size is forgotten rather than guessed: unset means the default.
    if (trigger.minimum_gesture_size &&
        !(*trigger.minimum_gesture_size >= 0.0 && std::isfinite(*trigger.minimum_gesture_size))) {
        trigger.minimum_gesture_size.reset();
        changed = true;
    }
    // Anything but the three exact values becomes 0.75, not the nearest one: 0.84 and 0.6 both end
    // there, as does NaN.
    if (trigger.match_threshold != 0.85 && trigger.match_threshold != 0.65 && trigger.match_threshold != 0.75) {
        trigger.match_threshold = 0.75;
        changed = true;
    }

    changed |= normalize_excluded_paths(config.input_control.excluded_application_paths);

    ToolsConfig& tools = config.tools;
    changed |= normalize_shortcut(tools.scratchpad.shortcut);
    changed |= normalize_button(tools.screen_drawing.mouse_button);
    changed |= assign_if_different(tools.screen_drawing.modifiers, canonical_modifiers(tools.screen_drawing.modifiers));
    // The gesture trigger keeps its modifier and the drawing trigger moves. It gets Shift, or
    // Option when the gesture already uses Shift, so the two differ afterwards and a second run
    // finds no clash.
    if (pointer_triggers_conflict(trigger, tools.screen_drawing)) {
        bool gesture_uses_shift = trigger.modifiers == std::vector<ModifierKey>{ModifierKey::Shift};
        tools.screen_drawing.modifiers = {gesture_uses_shift ? ModifierKey::Option : ModifierKey::Shift};
        changed = true;
    }

    changed |= raise_finite_to(tools.scratchpad.width, 450.0, 550.0);
    changed |= raise_finite_to(tools.scratchpad.height, 180.0, 200.0);
    double& radius = tools.screen_corners.radius;
    // Tested apart because clamp would let NaN through. An infinite radius becomes 18, not 64,
    // while a finite 100 becomes 64 and -5 becomes 0.
    if (!std::isfinite(radius))
        changed |= assign_if_different(radius, 18.0);
    else
        changed |= assign_if_different(radius, std::clamp(radius, 0.0, 64.0));
    return changed;
}

}  // namespace vortixa::config
