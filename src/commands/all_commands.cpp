/*
 * Passes the same registry and services to each command group in turn, leaving the individual
 * registrations to the groups.
 */
#include "commands/all_commands.h"

namespace vortixa::commands {

void register_all_commands(CommandRegistry& registry, const CommandServices& services) {
    register_app_state_commands(registry, services);
    register_config_commands(registry, services);
    register_language_appearance_commands(registry, services);
    register_tool_shortcut_commands(registry, services);
}

}  // namespace vortixa::commands
