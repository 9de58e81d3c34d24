/*
 * Maps actions to tagged JSON objects and back. One table supplies both the names written and the
 * names accepted, and the type decides which key holds the text. The content of the text is not
 * checked here.
 */
#include "actions/action_json.h"

#include <stdexcept>

namespace vortixa::actions {
namespace {

// A new action type needs a row here and a case in `action_field_key`.
constexpr json::EnumName<ActionType> kActionTypes[] = {
    {"openApplication", ActionType::OpenApplication},
    {"openPath", ActionType::OpenPath},
    {"openUrl", ActionType::OpenUrl},
    {"sendShortcut", ActionType::SendShortcut},
    {"runShellCommand", ActionType::RunShellCommand},
};

}  // namespace

std::string_view action_type_name(ActionType type) { return json::enum_name(type, kActionTypes); }

std::string_view action_field_key(ActionType type) {
    switch (type) {
    case ActionType::OpenApplication:
    case ActionType::OpenPath: return "path";
    case ActionType::OpenUrl: return "url";
    case ActionType::SendShortcut: return "shortcut";
    case ActionType::RunShellCommand: return "command";
    }
    // Reached only by a value outside the enumeration.
    throw std::logic_error("unknown action type");
}

json::Json to_json(const Action& action) {
    json::Json object = json::Json::object();
    object["type"] = action_type_name(action.type);
    object[std::string(action_field_key(action.type))] = action.text;
    return object;
}

Result<Action> action_from_json(const json::Json& value, const std::string& path) {
    auto object = VORTIXA_TRY(json::ObjectReader::open(value, path));
    const json::Json* type_value = object.find("type");
    if (!type_value)
        return json::missing_key_error(object.path_of("type"));
    Action action;
    // The type must be read before the text because it selects the key: "openUrl" makes the next
    // line require "url", even when a "path" is present.
    action.type = VORTIXA_TRY(json::read_enum(*type_value, object.path_of("type"), kActionTypes));
    action.text = VORTIXA_TRY(object.required<std::string>(action_field_key(action.type)));
    return action;
}

}  // namespace vortixa::actions
