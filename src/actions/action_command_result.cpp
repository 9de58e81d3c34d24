/*
 * Turns the outcome of running an action into an answer value and then into JSON, so a failed
 * action still yields an ordinary object.
 */
#include "actions/action_command_result.h"

namespace vortixa::actions {

ActionCommandResult action_command_result(const Result<void>& outcome) {
    if (outcome)
        return {true, "Action executed."};
    return {false, outcome.error().message};
}

nlohmann::ordered_json to_json(const ActionCommandResult& result) {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["ok"] = result.ok;
    json["message"] = result.message;
    return json;
}

}  // namespace vortixa::actions
