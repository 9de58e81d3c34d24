/*
 * Connects the page's shortcut command to the function that does the work; the handler adds only
 * the passing on of errors and the conversion of the saved configuration to JSON.
 */
#include "commands/all_commands.h"

#include "commands/scratchpad_shortcut.h"
#include "config/config_json.h"

namespace vortixa::commands {

using shell::AppState;
using shell::ConfigChange;

void register_tool_shortcut_commands(CommandRegistry& registry, const CommandServices& services) {
    registry.add(
        "save_scratchpad_shortcut", ThreadClass::Async,
        [state = services.state](const std::optional<std::string>& shortcut) -> Result<json::Json> {
            // An empty optional is passed on as it is and removes the shortcut.
            auto saved = commands::save_scratchpad_shortcut(*state, shortcut);
            if (!saved)
                return saved.error();
            return config::to_json(*saved);
        },
        arg<std::optional<std::string>>("shortcut"));
}

}  // namespace vortixa::commands
