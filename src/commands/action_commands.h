#pragma once

#include "actions/action_execution.h"
#include "commands/command_registry.h"

#include <memory>

namespace vortixa::commands {

/// Registers `execute_action_command` (argument "action", a blocking command): runs the action and answers an
/// `ActionCommandResult`; validation and execution failures are inside the result, never command errors.
void register_action_commands(commands::CommandRegistry& registry,
                              std::shared_ptr<const actions::ActionServices> services);

}  // namespace vortixa::commands
