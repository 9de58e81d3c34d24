/*
 * Registers the command that passes an optional scratchpad shortcut to the tool-shortcut code and
 * answers its error or the saved result as JSON.
 */
#include "shell/portable_commands.h"

#include "config/config_json.h"
#include "tool_shortcuts/scratchpad_shortcut.h"

namespace vortixa::shell {

void register_tool_shortcut_commands(CommandRegistry& registry, const CommandServices& services) {
    // The lambda keeps its own shared pointer, so it does not depend on `services` outliving this
    // call.
    registry.add(
        "save_scratchpad_shortcut", ThreadClass::Main,
        [state = services.state](const std::optional<std::string>& shortcut) -> Result<json::Json> {
            auto saved = tool_shortcuts::save_scratchpad_shortcut(*state, shortcut);
            if (!saved)
                return saved.error();
            return config::to_json(*saved);
        },
        arg<std::optional<std::string>>("shortcut"));
}

}  // namespace vortixa::shell
