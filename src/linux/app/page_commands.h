#pragma once

#include "actions/action_execution.h"
#include "commands/all_commands.h"
#include "commands/command_registry.h"
#include "linux/app/autostart_entry.h"
#include "linux/app/desktop_commands.h"
#include "linux/desktop_backend.h"
#include "overlay/overlay_controller.h"
#include "platform/application_catalog.h"
#include "platform/pickers.h"

#include <memory>

namespace vortixa::linux_app {

class OverlayWindowGtk;

/// Everything the commands of the pages reach.
struct PageCommandServices {
    commands::CommandServices shell;
    overlay::OverlayController& overlay;
    OverlayWindowGtk* overlay_window;  // null when the overlay window could not be created
    Result<AutostartEntry> autostart;
    std::shared_ptr<const actions::ActionServices> actions;
    std::shared_ptr<platform::ApplicationCatalog> applications;
    std::shared_ptr<platform::Pickers> pickers;
    linux_backend::InputAccess& input_access;
    DesktopControls controls;
    linux_backend::WindowPicker* window_picker = nullptr;  // none where the desktop cannot pick by click
};

/// Registers every command the pages may call, and nothing else: the portable bodies, the desktop's own, action
/// execution, the application catalogue and the pickers. The names and argument keys are those listed in
/// pages/src/runtime/commands.json, which the pages and their tests read too.
void register_page_commands(commands::CommandRegistry& registry, PageCommandServices services);

}  // namespace vortixa::linux_app
