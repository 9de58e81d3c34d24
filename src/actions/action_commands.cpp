/*
 * Registers the command that runs one action and answers with its outcome as JSON, whether the
 * action succeeded or failed.
 */
#include "actions/action_commands.h"

#include "actions/action_command.h"
#include "actions/action_json.h"

namespace vortixa::actions {

void register_action_commands(shell::CommandRegistry& registry, std::shared_ptr<const ActionServices> services) {
    // The handler captures the shared pointer by value, which keeps the services object alive as
    // long as the handler exists.
    registry.add(
        "execute_action_command", shell::ThreadClass::Blocking,
        [services](const Action& action) -> Result<json::Json> {
            return to_json(action_command_result(execute_action(action, *services)));
        },
        shell::arg<Action>("action"));
}

}  // namespace vortixa::actions
