#pragma once

#include "actions/action.h"
#include "common/json_reading.h"

#include <string_view>

/// The JSON form of an action: an object tagged by "type" with the variant's one text field, for example
/// {"type": "sendShortcut", "shortcut": "Ctrl+T"}.
namespace vortixa::actions {

/// "openApplication", "openPath", "openUrl", "sendShortcut", "runShellCommand".
std::string_view action_type_name(ActionType type);

/// "path", "path", "url", "shortcut", "command".
std::string_view action_field_key(ActionType type);

/// Writes "type" first and the field second, nothing else.
json::Json to_json(const Action& action);

/// "type" may stand anywhere among the keys; other keys are ignored. A missing "type", an unknown type (the error
/// lists the five names in order), a missing field or a field that is not a string is an error.
Result<Action> action_from_json(const json::Json& value, const std::string& path = {});

}  // namespace vortixa::actions

namespace vortixa::json {

template <>
struct Reader<actions::Action> {
    static Result<actions::Action> read(const Json& value, const std::string& path) {
        return actions::action_from_json(value, path);
    }
};

}  // namespace vortixa::json
