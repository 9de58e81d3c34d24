/*
 * Exposes action execution as a registered command whose handler converts the argument's outcome
 * into a JSON answer.
 */
#include "commands/action_commands.h"

#include "actions/action_command_result.h"
#include "actions/action_json.h"

namespace vortixa::commands {

using actions::Action;

void register_action_commands(commands::CommandRegistry& registry,
                              std::shared_ptr<const actions::ActionServices> services) {
    registry.add(
        "execute_action_command", commands::ThreadClass::Blocking,
        [services](const Action& action) -> Result<json::Json> {
            // `execute_action` needs no qualifier: argument-dependent lookup finds it in the
            // namespace of `Action`.
            return actions::to_json(actions::action_command_result(execute_action(action, *services)));
        },
        commands::arg<Action>("action"));
}

}  // namespace vortixa::commands
