#pragma once

#include "actions/action.h"
#include "gesture/gesture_point.h"

#include <optional>
#include <string>
#include <vector>

namespace vortixa::config {

enum class AppLanguage { En, Zh, ZhTw };                               // "en", "zh", "zh-TW"
enum class AppearancePreference { Auto, Light, Dark };                 // "auto", "light", "dark"
enum class ModifierKey { Command, Option, Control, Shift, Alt, Win };  // "alt"/"win" are synonyms, kept as stored

/// How a gesture is started. `mouse_button` stays text so that an unknown value survives reading and is repaired
/// by normalization.
struct TriggerConfig {
    std::string mouse_button = "right";
    std::vector<ModifierKey> modifiers;
    double minimum_distance = 12.0;
    double match_threshold = 0.75;
    bool show_trail = true;

    friend bool operator==(const TriggerConfig&, const TriggerConfig&) = default;
};

struct GestureBinding {
    std::string id;
    std::string name;
    std::optional<gesture::SymbolTemplate> symbol_template;  // JSON key "template"; none never matches
    actions::Action action;
    bool enabled = true;
    std::optional<std::string> color;

    friend bool operator==(const GestureBinding&, const GestureBinding&) = default;
};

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
