/*
 * Fills the registry group by group, handing each group its services out of one bundle that the
 * function owns and gradually moves from, so a service that is needed again further down must not
 * be moved early.
 */
#include "linux/app/page_commands.h"

#include "commands/action_commands.h"
#include "commands/application_commands.h"
#include "commands/gesture_set_commands.h"
#include "linux/app/desktop_commands.h"

#include <utility>

namespace vortixa::linux_app {

void register_page_commands(commands::CommandRegistry& registry, PageCommandServices services) {
    commands::register_all_commands(registry, services.shell);
    register_desktop_commands(registry, services.overlay, services.overlay_window, std::move(services.autostart),
                              services.input_access, services.window_picker);
    register_desktop_control_commands(registry, services.shell.state, std::move(services.controls));
    commands::register_action_commands(registry, std::move(services.actions));
    // The pickers are copied here and moved only in the last call; reversing the two calls without
    // moving std::move along would hand this one a null pointer.
    commands::register_gesture_set_commands(registry, services.shell.state, services.pickers);
    commands::register_application_commands(registry, services.shell.state, std::move(services.applications),
                                            std::move(services.pickers));
}

}  // namespace vortixa::linux_app
