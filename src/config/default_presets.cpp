/*
 * Builds the configuration of a first start. The strokes of the built-in gestures are computed
 * from formulas, turned into templates and joined with a shortcut, a colour and a localized name
 * into ordinary bindings. The numeric value of a preset is also its row in the table here and in
 * the name table, so the enum and both tables have to keep the same order.
 */
#include "config/default_presets.h"

#include "config/default_language.h"
#include "config/uuid.h"
#include "gesture/stroke_normalization.h"

#include <cmath>
#include <numbers>

namespace vortixa::config {
namespace {

struct PresetDetails {
    const char* shortcut;
    const char* color;
};

// Rows follow `Preset`. The shortcuts are the Linux browsers' Back, Forward and New Tab.
constexpr PresetDetails kPresetDetails[kPresetCount] = {
    {"Alt+Left", "#6366f1"},
    {"Alt+Right", "#3b82f6"},
    {"Ctrl+T", "#ec4899"},
};

// The step t runs from 0 to 1, taking x from 200 to 50 leftwards or from 50 to 200 rightwards. The
// sine moves y from 100 to almost 103 halfway and back to 100.
std::vector<gesture::GesturePoint> swipe_points(bool leftwards) {
    std::vector<gesture::GesturePoint> points;
    for (int k = 0; k <= 15; ++k) {
        double t = k / 15.0;
        double x = leftwards ? 200.0 - 150.0 * t : 50.0 + 150.0 * t;
        points.push_back({x, 100.0 + 3.0 * std::sin(std::numbers::pi * t)});
    }
    return points;
}

std::vector<gesture::GesturePoint> v_points() {
    std::vector<gesture::GesturePoint> points;
    // These ten points run from (50, 120) to (102, 182), which is where the curve starts, so the
    // three curve points need not repeat it.
    for (int k = 0; k <= 9; ++k) {
        double t = k / 9.0;
        points.push_back({50.0 + 52.0 * t, 120.0 + 62.0 * t});
    }
    // The rounded bottom: the quadratic Bezier from (102, 182) over (106, 198) to (116, 192) at 1/4, 1/2 and 3/4.
    points.push_back({104.375, 188.625});
    points.push_back({107.5, 192.5});
    points.push_back({111.375, 193.625});
    // Starts at t = 1/19, just past the curve's end at (116, 192), and ends at (230, 60). The
    // three parts give 10 + 3 + 19 = 32 points.
    for (int i = 13; i <= 31; ++i) {
        double t = (i - 12) / 19.0;
        points.push_back({116.0 + 114.0 * t, 192.0 - 132.0 * t});
    }
    return points;
}

}  // namespace

std::vector<gesture::GesturePoint> preset_raw_points(Preset preset) {
    switch (preset) {
    case Preset::Back: return swipe_points(true);
    case Preset::Forward: return swipe_points(false);
    case Preset::VGesture: return v_points();
    }
    // Reached only by a value outside the enum, which gives an empty stroke.
    return {};
}

std::vector<GestureBinding> default_preset_bindings(AppLanguage language) {
    std::vector<GestureBinding> bindings;
    for (std::size_t index = 0; index < kPresetCount; ++index) {
        auto preset = static_cast<Preset>(index);
        GestureBinding binding;
        // Recognition finds the matched binding again by its id and takes the first hit, so two
        // bindings sharing an id would run the wrong action.
        binding.id = new_uuid_v4();
        binding.name = std::string(preset_name(preset, language));
        binding.symbol_template = gesture::build_symbol_template(preset_raw_points(preset));
        binding.action = {actions::ActionType::SendShortcut, kPresetDetails[index].shortcut};
        binding.enabled = true;
        binding.color = kPresetDetails[index].color;
        bindings.push_back(std::move(binding));
    }
    return bindings;
}

AppConfig default_app_config(AppLanguage language) {
    AppConfig config;
    // The same language goes into the field and into the names; if they differed, the next
    // normalization would rename the presets and report a change.
    config.language = language;
    config.bindings = default_preset_bindings(language);
    return config;
}

AppConfig default_app_config() { return default_app_config(default_language()); }

}  // namespace vortixa::config
