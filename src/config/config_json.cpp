#include "config/config_json.h"

#include "actions/action_json.h"
#include "config/default_language.h"
#include "config/symbol_template_json.h"

#include <cmath>
#include <optional>

namespace vortixa::config {
namespace {

using json::Json;
using json::ObjectReader;

// Used by both `language_name` and `Reader<AppLanguage>`, so a new language needs one row here to
// be written and read. Changing a string makes files that hold the old one fail to read, as an
// unknown name is an error.
constexpr json::EnumName<AppLanguage> kLanguages[] = {
    {"en", AppLanguage::En},
    {"zh", AppLanguage::Zh},
    {"zh-TW", AppLanguage::ZhTw},
};

constexpr json::EnumName<AppearancePreference> kAppearances[] = {
    {"auto", AppearancePreference::Auto},
    {"light", AppearancePreference::Light},
    {"dark", AppearancePreference::Dark},
};

// "option" and "alt", like "command" and "win", are separate values and are not folded into each
// other: a file that says "alt" is read as `Alt` and written as "alt" again.
constexpr json::EnumName<ModifierKey> kModifierKeys[] = {
    {"command", ModifierKey::Command}, {"option", ModifierKey::Option}, {"control", ModifierKey::Control},
    {"shift", ModifierKey::Shift},     {"alt", ModifierKey::Alt},       {"win", ModifierKey::Win},
};

Json modifiers_to_json(const std::vector<ModifierKey>& modifiers) {
    // Starting from an explicit array matters for an empty list: a default-constructed `Json` is
    // null, so without a single `push_back` the key would hold null instead of [].
    Json list = Json::array();
    for (ModifierKey key : modifiers)
        list.push_back(to_json(key));
    return list;
}

template <typename T>
Json optional_to_json(const std::optional<T>& value) {
    // Both branches are spelled as `Json` because a conditional expression needs a common type,
    // which a string and `nullptr` do not give.
    return value ? Json(*value) : Json(nullptr);
}

// Path of the first number in `value` that is not finite, if any.
std::optional<std::string> find_non_finite_number(const Json& value, const std::string& path) {
    // Integers are always finite, so the floating-point kind is the one to test. Other scalars
    // fall through to the final return.
    if (value.is_number_float() && !std::isfinite(value.get<double>()))
        return path;
    if (value.is_object()) {
        // The path grows with each level and the search stops at the first hit. For an infinite
        // corner radius it descends through "tools" and "screenCorners" to "radius", and that path
        // is handed back unchanged through the callers.
        for (const auto& [key, child] : value.items())
            if (auto found = find_non_finite_number(child, json::child_path(path, key)))
                return found;
    } else if (value.is_array()) {
        for (std::size_t i = 0; i < value.size(); ++i)
            if (auto found = find_non_finite_number(value[i], json::element_path(path, i)))
                return found;
    }
    return std::nullopt;
}

}  // namespace

std::string_view language_name(AppLanguage language) { return json::enum_name(language, kLanguages); }
std::string_view appearance_name(AppearancePreference appearance) { return json::enum_name(appearance, kAppearances); }
std::string_view modifier_key_name(ModifierKey key) { return json::enum_name(key, kModifierKeys); }

Json to_json(AppLanguage language) { return Json(language_name(language)); }
Json to_json(AppearancePreference appearance) { return Json(appearance_name(appearance)); }
Json to_json(ModifierKey key) { return Json(modifier_key_name(key)); }

Json to_json(const TriggerConfig& trigger) {
    Json object = Json::object();
    object["mouseButton"] = trigger.mouse_button;
    object["modifiers"] = modifiers_to_json(trigger.modifiers);
    object["minimumDistance"] = trigger.minimum_distance;
    object["matchThreshold"] = trigger.match_threshold;
    object["showTrail"] = trigger.show_trail;
    if (trigger.minimum_gesture_size)
        object["minimumGestureSize"] = *trigger.minimum_gesture_size;
    return object;
}

Json to_json(const GestureBinding& binding) {
    Json object = Json::object();
    object["id"] = binding.id;
    object["name"] = binding.name;
    object["template"] = binding.symbol_template ? to_json(*binding.symbol_template) : Json(nullptr);
    if (!binding.extra_templates.empty()) {
        Json extras = Json::array();
        for (const auto& extra : binding.extra_templates)
            extras.push_back(to_json(extra));
        object["extraTemplates"] = std::move(extras);
    }
    object["action"] = actions::to_json(binding.action);
    object["enabled"] = binding.enabled;
    object["color"] = optional_to_json(binding.color);
    if (!binding.action_overrides.empty()) {
        Json overrides = Json::array();
        for (const auto& entry : binding.action_overrides)
            overrides.push_back(to_json(entry));
        object["actionOverrides"] = std::move(overrides);
    }
    if (!binding.only_in_applications.empty())
        object["onlyInApplications"] = binding.only_in_applications;
    return object;
}

Json to_json(const ActionOverride& entry) {
    Json object = Json::object();
    object["applications"] = entry.applications;
    object["action"] = actions::to_json(entry.action);
    return object;
}

Json to_json(const ScratchpadConfig& scratchpad) {
    Json object = Json::object();
    object["shortcut"] = optional_to_json(scratchpad.shortcut);
    object["width"] = scratchpad.width;
    object["height"] = scratchpad.height;
    return object;
}

Json to_json(const ScreenCornersConfig& corners) {
    Json object = Json::object();
    object["enabled"] = corners.enabled;
    object["radius"] = corners.radius;
    return object;
}

Json to_json(const ScreenDrawingConfig& drawing) {
    Json object = Json::object();
    object["mouseButton"] = drawing.mouse_button;
    object["modifiers"] = modifiers_to_json(drawing.modifiers);
    return object;
}

Json to_json(const ToolsConfig& tools) {
    Json object = Json::object();
    object["scratchpad"] = to_json(tools.scratchpad);
    object["screenCorners"] = to_json(tools.screen_corners);
    object["screenDrawing"] = to_json(tools.screen_drawing);
    return object;
}

Json to_json(const InputControlConfig& input_control) {
    Json object = Json::object();
    // The vector converts directly to a JSON array in its own order, and an empty one becomes [].
    object["excludedApplicationPaths"] = input_control.excluded_application_paths;
    return object;
}

Json to_json(const AppConfig& config) {
    Json object = Json::object();
    object["language"] = to_json(config.language);
    object["appearance"] = to_json(config.appearance);
    object["trigger"] = to_json(config.trigger);
    // An array from the start, so that a configuration without gestures writes [], which the
    // required "bindings" key accepts as a list.
    Json bindings = Json::array();
    for (const auto& binding : config.bindings)
        bindings.push_back(to_json(binding));
    object["bindings"] = std::move(bindings);
    object["tools"] = to_json(config.tools);
    object["inputControl"] = to_json(config.input_control);
    return object;
}

// This and the following wrappers fix the type for `json::read` and add no rules of their own. The
// readers are defined further down, but the header declares them, as C++ requires before an
// explicit specialization is first used.
Result<AppLanguage> app_language_from_json(const Json& value, const std::string& path) {
    return json::read<AppLanguage>(value, path);
}
Result<AppearancePreference> appearance_from_json(const Json& value, const std::string& path) {
    return json::read<AppearancePreference>(value, path);
}
Result<TriggerConfig> trigger_config_from_json(const Json& value, const std::string& path) {
    return json::read<TriggerConfig>(value, path);
}
Result<GestureBinding> gesture_binding_from_json(const Json& value, const std::string& path) {
    return json::read<GestureBinding>(value, path);
}
Result<ScreenDrawingConfig> screen_drawing_config_from_json(const Json& value, const std::string& path) {
    return json::read<ScreenDrawingConfig>(value, path);
}
Result<InputControlConfig> input_control_config_from_json(const Json& value, const std::string& path) {
    return json::read<InputControlConfig>(value, path);
}
Result<AppConfig> app_config_from_json(const Json& value, const std::string& path) {
    return json::read<AppConfig>(value, path);
}

Result<AppConfig> parse_app_config(std::string_view text) {
    // Repeated keys have to be caught while the text is parsed, because a finished `Json` object
    // holds one value per key and no longer shows them.
    Json document = VORTIXA_TRY(json::parse_strict(text));
    return app_config_from_json(document);
}

Result<std::string> write_app_config_text(const AppConfig& config) {
    // Checking the finished tree instead of the structs covers a newly added number without
    // further code. The check must come before the dump, which would write NaN or infinity as null
    // without reporting it.
    Json document = to_json(config);
    if (auto path = find_non_finite_number(document, {}))
        return make_error("cannot write \"" + *path + "\": the number is not finite");
    // Texts read from JSON are valid UTF-8; replacing stray bytes keeps a save from failing over one bad character.
    std::string text = document.dump(2, ' ', false, Json::error_handler_t::replace);
    return text;
}

}  // namespace vortixa::config

namespace vortixa::json {

using namespace config;

Result<AppLanguage> Reader<AppLanguage>::read(const Json& value, const std::string& path) {
    return read_enum(value, path, kLanguages);
}

Result<AppearancePreference> Reader<AppearancePreference>::read(const Json& value, const std::string& path) {
    return read_enum(value, path, kAppearances);
}

Result<ModifierKey> Reader<ModifierKey>::read(const Json& value, const std::string& path) {
    return read_enum(value, path, kModifierKeys);
}

Result<TriggerConfig> Reader<TriggerConfig>::read(const Json& value, const std::string& path) {
    auto object = VORTIXA_TRY(ObjectReader::open(value, path));
    TriggerConfig trigger;
    trigger.mouse_button = VORTIXA_TRY(object.optional<std::string>("mouseButton", trigger.mouse_button));
    trigger.modifiers = VORTIXA_TRY(object.optional<std::vector<ModifierKey>>("modifiers", trigger.modifiers));
    trigger.minimum_distance = VORTIXA_TRY(object.optional<double>("minimumDistance", trigger.minimum_distance));
    trigger.match_threshold = VORTIXA_TRY(object.optional<double>("matchThreshold", trigger.match_threshold));
    trigger.show_trail = VORTIXA_TRY(object.optional<bool>("showTrail", trigger.show_trail));
    trigger.minimum_gesture_size =
        VORTIXA_TRY(object.optional<std::optional<double>>("minimumGestureSize", std::nullopt));
    return trigger;
}

Result<GestureBinding> Reader<GestureBinding>::read(const Json& value, const std::string& path) {
    auto object = VORTIXA_TRY(ObjectReader::open(value, path));
    GestureBinding binding;
    binding.id = VORTIXA_TRY(object.required<std::string>("id"));
    binding.name = VORTIXA_TRY(object.required<std::string>("name"));
    binding.symbol_template =
        VORTIXA_TRY(object.optional<std::optional<gesture::SymbolTemplate>>("template", std::nullopt));
    binding.extra_templates = VORTIXA_TRY(object.optional<std::vector<gesture::SymbolTemplate>>("extraTemplates", {}));
    binding.action = VORTIXA_TRY(object.required<actions::Action>("action"));
    binding.enabled = VORTIXA_TRY(object.required<bool>("enabled"));
    binding.color = VORTIXA_TRY(object.optional<std::optional<std::string>>("color", std::nullopt));
    binding.action_overrides = VORTIXA_TRY(object.optional<std::vector<ActionOverride>>("actionOverrides", {}));
    binding.only_in_applications = VORTIXA_TRY(object.optional<std::vector<std::string>>("onlyInApplications", {}));
    return binding;
}

Result<ActionOverride> Reader<ActionOverride>::read(const Json& value, const std::string& path) {
    auto object = VORTIXA_TRY(ObjectReader::open(value, path));
    ActionOverride entry;
    entry.applications = VORTIXA_TRY(object.required<std::vector<std::string>>("applications"));
    entry.action = VORTIXA_TRY(object.required<actions::Action>("action"));
    return entry;
}

Result<ScratchpadConfig> Reader<ScratchpadConfig>::read(const Json& value, const std::string& path) {
    auto object = VORTIXA_TRY(ObjectReader::open(value, path));
    ScratchpadConfig scratchpad;
    // No shortcut is the result for both null and an absent key, whereas an absent width or height
    // keeps the struct's default.
    scratchpad.shortcut = VORTIXA_TRY(object.optional<std::optional<std::string>>("shortcut", std::nullopt));
    scratchpad.width = VORTIXA_TRY(object.optional<double>("width", scratchpad.width));
    scratchpad.height = VORTIXA_TRY(object.optional<double>("height", scratchpad.height));
    return scratchpad;
}

Result<ScreenCornersConfig> Reader<ScreenCornersConfig>::read(const Json& value, const std::string& path) {
    auto object = VORTIXA_TRY(ObjectReader::open(value, path));
    ScreenCornersConfig corners;
    corners.enabled = VORTIXA_TRY(object.optional<bool>("enabled", corners.enabled));
    corners.radius = VORTIXA_TRY(object.optional<double>("radius", corners.radius));
    return corners;
}

Result<ScreenDrawingConfig> Reader<ScreenDrawingConfig>::read(const Json& value, const std::string& path) {
    auto object = VORTIXA_TRY(ObjectReader::open(value, path));
    ScreenDrawingConfig drawing;
    drawing.mouse_button = VORTIXA_TRY(object.optional<std::string>("mouseButton", drawing.mouse_button));
    drawing.modifiers = VORTIXA_TRY(object.optional<std::vector<ModifierKey>>("modifiers", drawing.modifiers));
    return drawing;
}

Result<ToolsConfig> Reader<ToolsConfig>::read(const Json& value, const std::string& path) {
    auto object = VORTIXA_TRY(ObjectReader::open(value, path));
    ToolsConfig tools;
    // Defaults apply at each level separately. For {"screenCorners": {"radius": 12}}, the
    // scratchpad and drawing settings stay at their defaults, and `Reader<ScreenCornersConfig>`
    // fills in the absent "enabled".
    tools.scratchpad = VORTIXA_TRY(object.optional<ScratchpadConfig>("scratchpad", tools.scratchpad));
    tools.screen_corners = VORTIXA_TRY(object.optional<ScreenCornersConfig>("screenCorners", tools.screen_corners));
    tools.screen_drawing = VORTIXA_TRY(object.optional<ScreenDrawingConfig>("screenDrawing", tools.screen_drawing));
    return tools;
}

Result<InputControlConfig> Reader<InputControlConfig>::read(const Json& value, const std::string& path) {
    auto object = VORTIXA_TRY(ObjectReader::open(value, path));
    InputControlConfig input_control;
    input_control.excluded_application_paths = VORTIXA_TRY(object.optional<std::vector<std::string>>(
        "excludedApplicationPaths", input_control.excluded_application_paths));
    return input_control;
}

Result<AppConfig> Reader<AppConfig>::read(const Json& value, const std::string& path) {
    auto object = VORTIXA_TRY(ObjectReader::open(value, path));
    AppConfig config;
    // Looked up by hand because the fallback is a function call, made just when the key is absent,
    // and not the struct's own default. A language that is present but unknown, such as "fr", is
    // an error and does not fall back to the system language.
    if (const Json* language = object.find("language"))
        config.language = VORTIXA_TRY(json::read<AppLanguage>(*language, object.path_of("language")));
    else
        config.language = default_language();
    config.appearance = VORTIXA_TRY(object.optional<AppearancePreference>("appearance", config.appearance));
    // The key is required although everything inside it is optional, so {"trigger": {},
    // "bindings": []} is the smallest document accepted, while {} fails here.
    config.trigger = VORTIXA_TRY(object.required<TriggerConfig>("trigger"));
    config.bindings = VORTIXA_TRY(object.required<std::vector<GestureBinding>>("bindings"));
    // Optional, so a file without "tools" or "inputControl" still loads, with the defaults of
    // those sections.
    config.tools = VORTIXA_TRY(object.optional<ToolsConfig>("tools", config.tools));
    config.input_control = VORTIXA_TRY(object.optional<InputControlConfig>("inputControl", config.input_control));
    return config;
}

}  // namespace vortixa::json
