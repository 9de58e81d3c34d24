#pragma once

#include "commands/command_registry.h"
#include "linux/app/app_windows.h"
#include "linux/app/autostart_entry.h"
#include "linux/desktop_backend.h"
#include "overlay/overlay_controller.h"

#include <optional>

namespace vortixa::linux_app {

/// Registers the commands whose bodies belong to the desktop backend: `get_app_version` ("1.0.0"),
/// `is_autostart_enabled` and `set_autostart_enabled` ("enabled"), `check_accessibility` (whether the
/// backend's `input_access` is granted), `request_accessibility` (asks the backend for it: null), `show_success_hud`
/// ("title"), `stop_screen_drawing` and `clear_screen_drawing`. `autostart` is none when the executable path could not
/// be read; the autostart commands then answer that error.
///
/// The overlay page's side of the overlay window (see OverlayWindowGtk): `get_overlay_surface` ({serial,
/// composited, erases}), `set_overlay_region` ("serial", "sequence", "strokes", "boxes") and `overlay_painted`
/// ("serial", "sequence", "width", "height", "erased"). `overlay_window` is null when the overlay could not be created:
/// the page is then told that it is composited and its reports are ignored.
void register_desktop_commands(commands::CommandRegistry& registry, overlay::OverlayController& overlay,
                               OverlayWindowGtk* overlay_window, Result<AutostartEntry> autostart,
                               linux_backend::InputAccess& input_access);

}  // namespace vortixa::linux_app
