/*
 * Registers the commands that open the scratchpad, commit its text and save the screen corners.
 * Committing crosses threads: the task has the main thread use the window and the clipboard, waits
 * for the outcome, then saves the size and shows the card itself. The bodies capture copies of the
 * service members they use, not the services struct, which is only borrowed during registration.
 */
#include "commands/desktop_tool_commands.h"

#include "commands/screen_corner_commands.h"
#include "config/config_json.h"

namespace vortixa::commands {

void register_desktop_tool_commands(CommandRegistry& registry, const DesktopToolServices& services) {
    registry.add(
        "open_scratchpad", ThreadClass::Main,
        [state = services.state, window = services.scratchpad, events = services.events]() -> Result<json::Json> {
            VORTIXA_TRY(scratchpad_window::open_from_app(*state, *window, *events));
            return json::Json(nullptr);
        });

    // The lambda run on the main thread captures by reference. That works because run_on_main
    // returns its Committed value, so the text and the pointers stay alive until the lambda is
    // done.
    registry.add(
        "commit_scratchpad", ThreadClass::Async,
        [state = services.state, window = services.scratchpad, clipboard = services.clipboard,
         main_thread = services.main_thread,
         show_success_hud = services.show_success_hud](const std::string& text) -> Result<json::Json> {
            // The clipboard and the window live on the main thread; the size is saved here, off it.
            const auto committed = VORTIXA_TRY(run_on_main<scratchpad_window::Committed>(
                *main_thread, [&] { return scratchpad_window::commit(*window, *clipboard, text); }));
            // Size and copied are independent: a commit may bring a size to save without having
            // copied anything, and then no card appears.
            if (committed.size)
                scratchpad_window::remember_size(*state, *committed.size);
            if (committed.copied) {
                const auto language = state->config.read_or(config::AppLanguage::En,
                                                            [](const config::AppConfig& c) { return c.language; });
                show_success_hud(scratchpad_window::copied_title_for(language));
            }
            return json::Json(nullptr);
        },
        arg<std::string>("text"));

    registry.add(
        "save_screen_corners", ThreadClass::Blocking,
        [state = services.state](bool enabled, double radius) -> Result<json::Json> {
            return config::to_json(VORTIXA_TRY(save_screen_corners(*state, enabled, radius)));
        },
        arg<bool>("enabled"), arg<double>("radius"));
}

}  // namespace vortixa::commands
