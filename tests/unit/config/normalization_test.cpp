/*
 * Checks how normalize_defaults repairs a configuration and how pointer_triggers_conflict compares
 * the gesture trigger with the drawing trigger. The repair cases start from a configuration that
 * needs no change, spoil one setting, normalize, and compare the whole configuration with the
 * expected one, so a side effect on another setting fails the case too. The returned flag is
 * tested with the contents: true when something was repaired, false when the configuration was
 * left as it was.
 */
#include "config/normalization.h"

#include "common/mouse_button.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace vortixa::config {
namespace {

using Modifiers = std::vector<ModifierKey>;
// NaN answers false to every ordered comparison, so a repair that only asks whether a value is
// below its minimum would let it through. That is why it has cases apart from the negative and
// zero ones.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// The defaults must already be a fixed point of normalization. Without that, the tests below could
// not tell a repair of the value they changed from a repair of the defaults themselves.
AppConfig normalized_config() {
    AppConfig config;
    EXPECT_FALSE(normalize_defaults(config));
    return config;
}

// Every binding made here has the same id, so configurations with several of them also show that
// repeated ids are left alone.
GestureBinding binding_named(std::string name) {
    GestureBinding binding;
    binding.id = "id";
    binding.name = std::move(name);
    binding.action = {actions::ActionType::SendShortcut, "Ctrl+T"};
    return binding;
}

// A two-point stroke with no stored canonical form. The length does two jobs: 1.0 is too short to
// be usable, while values such as 101.0 and 102.0 are usable and tell the samples apart when lists
// are compared.
gesture::SymbolTemplate sample(double length) { return {{{0.0, 0.0}, {length, length / 2.0}}, {}}; }

// A template whose raw stroke is too short, kept only by a complete stored form.
gesture::SymbolTemplate stored_form_only() {
    gesture::SymbolTemplate symbol = sample(1.0);
    // The stored form needs its full 64 points to count as complete. They all lie at the origin,
    // so the sample is kept for their number and not for their shape.
    symbol.normalized_points.assign(64, {0.0, 0.0});
    return symbol;
}

GestureBinding binding_with_extras(std::vector<gesture::SymbolTemplate> extras) {
    GestureBinding binding = binding_named("V");
    binding.symbol_template = sample(100.0);
    binding.extra_templates = std::move(extras);
    return binding;
}

// The side buttons are triggers like the right and middle ones; any other name is repaired to the right button.
TEST(Normalization, KeepsEveryTriggerButtonAndRepairsOthers) {
    const std::pair<const char*, const char*> cases[] = {
        {"right", "right"}, {"middle", "middle"}, {"back", "back"},  {"forward", "forward"},
        {"left", "right"},  {"Back", "right"},    {"side", "right"}, {"", "right"},
    };
    for (const auto& [stored, expected] : cases) {
        SCOPED_TRACE(stored);
        AppConfig config;
        // Both triggers get the same button. They do not clash, because the default drawing
        // modifiers differ from those of the gesture trigger.
        config.trigger.mouse_button = stored;
        config.tools.screen_drawing.mouse_button = stored;
        // The returned flag is not checked here, since it differs between the names that are kept
        // and those that are repaired.
        normalize_defaults(config);
        EXPECT_EQ(config.trigger.mouse_button, expected);
        EXPECT_EQ(config.tools.screen_drawing.mouse_button, expected);
        // The capture reads every name normalization keeps.
        EXPECT_EQ(mouse_button_name(mouse_button_named(config.trigger.mouse_button).value()), expected);
    }
}

TEST(Normalization, RepairsEachSettingAndIsIdempotent) {
    struct Case {
        const char* what;
        std::function<void(AppConfig&)> change;
        std::function<void(AppConfig&)> expected;  // applied to the default configuration
    };
    // An empty expected function means that the bad value falls back to the default. Finite sizes
    // out of range are moved to the nearest limit instead: a width of 300 becomes 450, a radius of
    // 100 becomes 64. NaN and infinity have no nearest limit to go to and take the default.
    const Case cases[] = {
        {"first modifier kept and mapped",
         [](AppConfig& c) {
             c.trigger.modifiers = {ModifierKey::Alt, ModifierKey::Shift};
         },
         [](AppConfig& c) { c.trigger.modifiers = {ModifierKey::Option}; }},
        {"win is command", [](AppConfig& c) { c.trigger.modifiers = {ModifierKey::Win}; },
         [](AppConfig& c) { c.trigger.modifiers = {ModifierKey::Command}; }},
        {"unknown button", [](AppConfig& c) { c.trigger.mouse_button = "Middle"; }, [](AppConfig&) {}},
        {"zero distance", [](AppConfig& c) { c.trigger.minimum_distance = 0.0; }, [](AppConfig&) {}},
        {"negative distance", [](AppConfig& c) { c.trigger.minimum_distance = -3.0; }, [](AppConfig&) {}},
        {"NaN distance", [](AppConfig& c) { c.trigger.minimum_distance = kNaN; }, [](AppConfig&) {}},
        {"negative smallest gesture", [](AppConfig& c) { c.trigger.minimum_gesture_size = -1.0; }, [](AppConfig&) {}},
        {"infinite smallest gesture", [](AppConfig& c) { c.trigger.minimum_gesture_size = kInfinity; },
         [](AppConfig&) {}},
        {"threshold off the three steps", [](AppConfig& c) { c.trigger.match_threshold = 0.7; }, [](AppConfig&) {}},
        {"excluded paths",
         [](AppConfig& c) {
             // Entries are trimmed before blanks and duplicates are dropped, so the padded and the
             // plain /b.desktop become one. The ideographic space U+3000 counts as blank, and the
             // result is sorted.
             c.input_control.excluded_application_paths = {" /b.desktop ", "", "/a.desktop", "/b.desktop", "\u3000"};
         },
         [](AppConfig& c) {
             c.input_control.excluded_application_paths = {"/a.desktop", "/b.desktop"};
         }},
        {"blank shortcut", [](AppConfig& c) { c.tools.scratchpad.shortcut = "   "; }, [](AppConfig&) {}},
        {"padded shortcut", [](AppConfig& c) { c.tools.scratchpad.shortcut = " Cmd+K\t"; },
         [](AppConfig& c) { c.tools.scratchpad.shortcut = "Cmd+K"; }},
        {"drawing button", [](AppConfig& c) { c.tools.screen_drawing.mouse_button = "left"; }, [](AppConfig&) {}},
        {"drawing modifiers",
         [](AppConfig& c) {
             c.tools.screen_drawing.modifiers = {ModifierKey::Win, ModifierKey::Alt};
         },
         [](AppConfig& c) { c.tools.screen_drawing.modifiers = {ModifierKey::Command}; }},
        {"clash on shift moves drawing to option", [](AppConfig& c) { c.trigger.modifiers = {ModifierKey::Shift}; },
         [](AppConfig& c) {
             // The gesture trigger keeps its modifier in a clash; it is the drawing trigger that
             // gives way.
             c.trigger.modifiers = {ModifierKey::Shift};
             c.tools.screen_drawing.modifiers = {ModifierKey::Option};
         }},
        {"clash without modifiers moves drawing to shift", [](AppConfig& c) { c.tools.screen_drawing.modifiers = {}; },
         [](AppConfig&) {}},
        {"clash after mapping alt",
         [](AppConfig& c) {
             // Alt first becomes Option and only then equals the drawing modifier, so the clash
             // must be looked for after the mapping. Drawing moves to Shift, its default, which is
             // why the expected configuration changes only the trigger.
             c.trigger.modifiers = {ModifierKey::Alt, ModifierKey::Shift};
             c.tools.screen_drawing.modifiers = {ModifierKey::Option};
         },
         [](AppConfig& c) { c.trigger.modifiers = {ModifierKey::Option}; }},
        {"narrow scratchpad", [](AppConfig& c) { c.tools.scratchpad.width = 300.0; },
         [](AppConfig& c) { c.tools.scratchpad.width = 450.0; }},
        {"infinite scratchpad width", [](AppConfig& c) { c.tools.scratchpad.width = kInfinity; }, [](AppConfig&) {}},
        {"low scratchpad", [](AppConfig& c) { c.tools.scratchpad.height = 10.0; },
         [](AppConfig& c) { c.tools.scratchpad.height = 180.0; }},
        {"NaN scratchpad height", [](AppConfig& c) { c.tools.scratchpad.height = kNaN; }, [](AppConfig&) {}},
        {"large radius", [](AppConfig& c) { c.tools.screen_corners.radius = 100.0; },
         [](AppConfig& c) { c.tools.screen_corners.radius = 64.0; }},
        {"negative radius", [](AppConfig& c) { c.tools.screen_corners.radius = -5.0; },
         [](AppConfig& c) { c.tools.screen_corners.radius = 0.0; }},
        {"NaN radius", [](AppConfig& c) { c.tools.screen_corners.radius = kNaN; }, [](AppConfig&) {}},
        {"unusable extra samples dropped, the first four usable kept",
         [](AppConfig& c) {
             // Unusable samples must go before the limit of four is applied. Cutting the list
             // first would keep 1.0, 101.0, the stored form and 102.0, and dropping 1.0 would then
             // leave only three.
             c.bindings = {binding_with_extras({sample(1.0), sample(101.0), stored_form_only(), sample(102.0),
                                                gesture::SymbolTemplate{}, sample(103.0), sample(104.0)})};
         },
         [](AppConfig& c) {
             c.bindings = {binding_with_extras({sample(101.0), stored_form_only(), sample(102.0), sample(103.0)})};
         }},
        {"preset name follows the language",
         [](AppConfig& c) {
             c.language = AppLanguage::Zh;
             // Preset names are recognised in any of the languages used here, but only as a whole:
             // "Back" alone is the user's own name and stays.
             c.bindings = {binding_named("Back (Swipe Left)"), binding_named("Back"),
                           binding_named("前進 (向右劃一筆)")};
         },
         [](AppConfig& c) {
             c.language = AppLanguage::Zh;
             c.bindings = {binding_named("后退 (向左划一笔)"), binding_named("Back"),
                           binding_named("前进 (向右划一笔)")};
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AppConfig config = normalized_config();
        c.change(config);
        AppConfig expected = normalized_config();
        c.expected(expected);
        EXPECT_TRUE(normalize_defaults(config));
        EXPECT_EQ(config, expected);
        // A second pass must find nothing to do. This fails if one rule produces a value that
        // another rule would change again.
        EXPECT_FALSE(normalize_defaults(config));
    }
}

// Values at the edge of their range, and odd ones that normalization does not judge: a blank id, a
// colour that is none, a padded address.
TEST(Normalization, LeavesValidValuesAlone) {
    AppConfig config = normalized_config();
    config.language = AppLanguage::ZhTw;
    config.appearance = AppearancePreference::Light;
    config.trigger = {"middle", {ModifierKey::Control}, 0.5, 0.65, false, std::nullopt};
    GestureBinding binding = binding_named("My gesture");
    binding.id = "  ";
    binding.enabled = false;
    binding.color = "not a colour";
    binding.action = {actions::ActionType::OpenUrl, " ftp://x "};
    // The main template is kept even with a single NaN point. Only extra samples are dropped for
    // being unusable.
    binding.symbol_template = gesture::SymbolTemplate{{{1.0, kNaN}}, {}};
    config.bindings = {binding, binding_named("V字手勢 (新增標籤頁)"),
                       binding_with_extras({sample(101.0), sample(102.0), stored_form_only(), sample(104.0)})};
    // 450, 180 and, below, a radius of 0 are the very limits that smaller values are moved to, so
    // the limits themselves count as valid.
    config.tools.scratchpad = {"Ctrl+Alt+N", 450.0, 180.0};
    config.tools.screen_corners = {true, 0.0};
    config.tools.screen_drawing = {"right", {ModifierKey::Control}};
    // Paths that differ only in case are two entries, and they are already in sorted order.
    config.input_control.excluded_application_paths = {"/A.desktop", "/a.desktop"};
    AppConfig before = config;
    before.bindings[0].symbol_template->raw_points[0].y = 0.0;  // NaN never compares equal; compare the rest
    EXPECT_FALSE(normalize_defaults(config));
    // Zeroed only after the call, so that normalization itself still met the NaN.
    config.bindings[0].symbol_template->raw_points[0].y = 0.0;
    EXPECT_EQ(config, before);
}

TEST(PointerTriggersConflict, ComparesButtonsAndCanonicalFirstModifiers) {
    struct Case {
        std::string trigger_button;
        Modifiers trigger_modifiers;
        std::string drawing_button;
        Modifiers drawing_modifiers;
        bool conflict;
    };
    const Case cases[] = {
        {"right", {ModifierKey::Shift}, "right", {ModifierKey::Shift}, true},
        {"right", {}, "right", {}, true},
        {"middle", {}, "right", {}, false},
        {"right", {ModifierKey::Alt, ModifierKey::Shift}, "right", {ModifierKey::Option}, true},
        {"right", {ModifierKey::Win}, "right", {ModifierKey::Command, ModifierKey::Shift}, true},
        {"right", {ModifierKey::Shift}, "right", {ModifierKey::Control}, false},
        {"right", {}, "right", {ModifierKey::Shift}, false},
        {"Right", {}, "right", {}, false},  // byte comparison
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trigger_button + " / " + c.drawing_button);
        TriggerConfig trigger;
        // The triggers are not normalized first, so the comparison has to map Alt to Option and
        // Win to Command itself and look at the first modifier only. "Right" therefore differs
        // from "right" here, although normalization would repair it to the same button.
        trigger.mouse_button = c.trigger_button;
        trigger.modifiers = c.trigger_modifiers;
        EXPECT_EQ(pointer_triggers_conflict(trigger, ScreenDrawingConfig{c.drawing_button, c.drawing_modifiers}),
                  c.conflict);
    }
}

}  // namespace
}  // namespace vortixa::config
