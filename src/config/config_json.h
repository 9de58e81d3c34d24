#pragma once

#include "common/json_reading.h"
#include "config/app_config.h"

#include <string>
#include <string_view>

/// The JSON form of the configuration, shared by "config.json" and the pages.
///
/// Writers emit every key, in the documented order, optional values as null; the keys added since the first file
/// format ("minimumGestureSize", "extraTemplates", "actionOverrides", "onlyInApplications") only when set, so a
/// file without them is written back byte for byte. Readers ignore unknown keys, give an
/// absent optional key its default, and fail with a message naming the key or value for a repeated key (text
/// parsing only), a missing required key, a value of the wrong JSON type or an unknown enumeration value.
/// Required keys: "trigger" and "bindings" of the configuration; "id", "name", "action", "enabled" of a binding.
namespace vortixa::config {

std::string_view language_name(AppLanguage language);               // "en", "zh", "zh-TW"
std::string_view appearance_name(AppearancePreference appearance);  // "auto", "light", "dark"
std::string_view modifier_key_name(ModifierKey key);                // "command", ... "win"

json::Json to_json(AppLanguage language);
json::Json to_json(AppearancePreference appearance);
json::Json to_json(ModifierKey key);
json::Json to_json(const TriggerConfig& trigger);
json::Json to_json(const GestureBinding& binding);
json::Json to_json(const ActionOverride& entry);
json::Json to_json(const ScratchpadConfig& scratchpad);
json::Json to_json(const ScreenCornersConfig& corners);
json::Json to_json(const ScreenDrawingConfig& drawing);
json::Json to_json(const ToolsConfig& tools);
json::Json to_json(const InputControlConfig& input_control);
json::Json to_json(const AppConfig& config);

/// `path` locates the value in a larger document for error messages (empty at the root).
Result<AppLanguage> app_language_from_json(const json::Json& value, const std::string& path = {});
Result<AppearancePreference> appearance_from_json(const json::Json& value, const std::string& path = {});
Result<TriggerConfig> trigger_config_from_json(const json::Json& value, const std::string& path = {});
Result<GestureBinding> gesture_binding_from_json(const json::Json& value, const std::string& path = {});
Result<ScreenDrawingConfig> screen_drawing_config_from_json(const json::Json& value, const std::string& path = {});
Result<InputControlConfig> input_control_config_from_json(const json::Json& value, const std::string& path = {});
/// An absent "language" takes the system language (`default_language`).
Result<AppConfig> app_config_from_json(const json::Json& value, const std::string& path = {});

/// Parses a whole configuration document (strict text parse, then `app_config_from_json`). No normalization.
Result<AppConfig> parse_app_config(std::string_view text);

/// The file form: two-space indentation, one key per line, non-ASCII text as UTF-8, numbers in their shortest
/// round-trip form (integral values keep ".0"), no trailing newline. Fails, naming the key, for a number that is
/// not finite, since JSON cannot carry it and the file would no longer read back.
Result<std::string> write_app_config_text(const AppConfig& config);

}  // namespace vortixa::config

namespace vortixa::json {

#define VORTIXA_CONFIG_JSON_READER(Type)                                              \
    template <>                                                                       \
    struct Reader<config::Type> {                                                     \
        static Result<config::Type> read(const Json& value, const std::string& path); \
    };

VORTIXA_CONFIG_JSON_READER(AppLanguage)
VORTIXA_CONFIG_JSON_READER(AppearancePreference)
VORTIXA_CONFIG_JSON_READER(ModifierKey)
VORTIXA_CONFIG_JSON_READER(TriggerConfig)
VORTIXA_CONFIG_JSON_READER(GestureBinding)
VORTIXA_CONFIG_JSON_READER(ActionOverride)
VORTIXA_CONFIG_JSON_READER(ScratchpadConfig)
VORTIXA_CONFIG_JSON_READER(ScreenCornersConfig)
VORTIXA_CONFIG_JSON_READER(ScreenDrawingConfig)
VORTIXA_CONFIG_JSON_READER(ToolsConfig)
VORTIXA_CONFIG_JSON_READER(InputControlConfig)
VORTIXA_CONFIG_JSON_READER(AppConfig)

#undef VORTIXA_CONFIG_JSON_READER

}  // namespace vortixa::json
