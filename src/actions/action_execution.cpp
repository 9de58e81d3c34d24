#include "actions/action_execution.h"

#include "actions/action_validation.h"
#include "actions/home_path.h"
#include "common/text.h"

namespace vortixa::actions {

Result<void> execute_action(const Action& action, const ActionServices& services) {
    VORTIXA_TRY(validate_action(action));
    switch (action.type) {
    // Paths typed as "~/..." mean the home folder, as in a shell; the launcher would read them as relative.
    case ActionType::OpenApplication:
        return services.launcher.launch_desktop_entry(expand_home_folder(action.text, services.home_folder));
    case ActionType::OpenPath:
        return services.launcher.open_path(expand_home_folder(action.text, services.home_folder));
    case ActionType::OpenUrl: {
        // Browsers accept nearly any text and show an error page for it, so an address that is no web URL is
        // refused here, where the user sees why, rather than "opened" successfully.
        std::string_view trimmed = trim_white_space(action.text);
        if (!services.launcher.is_web_url(trimmed))
            return make_error(launcher_failure_message(services.launcher.open_command_line(action.text),
                                                       "an address that is not a valid http or https URL"));
        return services.launcher.open_url(std::string(trimmed));
    }
    case ActionType::SendShortcut: return services.keys.send_shortcut(VORTIXA_TRY(parse_shortcut(action.text)));
    case ActionType::RunShellCommand: return services.shell.run_shell_command(action.text);
    }
    return make_error("Unknown action type");
}

}  // namespace vortixa::actions
