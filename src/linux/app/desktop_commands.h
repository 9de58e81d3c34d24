#pragma once

#include "commands/command_registry.h"
#include "linux/app/autostart_entry.h"
#include "overlay/overlay_controller.h"

#include <optional>

namespace vortixa::linux_app {

/// Registers the commands whose bodies belong to the desktop backend: `get_app_version` ("1.0.0"),
/// `is_autostart_enabled` and `set_autostart_enabled` ("enabled"), `check_accessibility` (X11 has no such
/// permission: always true), `request_accessibility` (nothing to open: null), `show_success_hud` ("title"),
/// `stop_screen_drawing` and `clear_screen_drawing`. `autostart` is none when the executable path could not be
/// read; the autostart commands then answer that error.
void register_desktop_commands(commands::CommandRegistry& registry, overlay::OverlayController& overlay,
                               Result<AutostartEntry> autostart);

}  // namespace vortixa::linux_app
