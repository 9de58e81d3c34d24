#pragma once

#include "commands/command_registry.h"
#include "linux/app/app_windows.h"
#include "linux/app/autostart_entry.h"
#include "linux/desktop_backend.h"
#include "overlay/overlay_controller.h"
#include "shell/app_state.h"

#include <functional>
#include <memory>
#include <optional>

namespace vortixa::linux_app {

/// What the settings page may do to the program itself, for a desktop where the tray may be missing. Empty members
/// answer that the control is unavailable.
struct DesktopControls {
    std::function<void()> quit;            ///< ends Vortixa as the tray's Quit does, after the answer went out
    std::function<void(bool)> set_paused;  ///< pauses or resumes gestures as the tray's item does
    std::function<bool()> take_tray_missing_notice;  ///< true once, after no tray host was found
    /// What the session offers (the backend's `session_support`); any thread. Empty: a plain X11 session's.
    std::function<linux_backend::SessionSupport()> session_support;
    /// Turns on the desktop's focus extension (the backend's `enable_focus_extension`); a page thread.
    std::function<Result<void>()> enable_focus_extension;
};

/// `quit_app` (null; the program ends once the answer is out), `get_paused` (boolean), `set_paused` ("paused":
/// the new state, answered back; the tray's label and the "paused-changed" event follow) and
/// `take_tray_missing_notice` (true once when the desktop shows no tray icon, else false), `get_session_support`
/// ({applicationFocus, offersFocusExtension, shortcutsReachFocusedWindow}: whether exclusions can apply, whether the
/// page may offer to enable the desktop's extension for them, whether the tool shortcuts' keys also reach the
/// focused application) and `enable_focus_extension` (null, or the desktop's refusal).
void register_desktop_control_commands(commands::CommandRegistry& registry, std::shared_ptr<shell::AppState> state,
                                       DesktopControls controls);

/// Registers the commands whose bodies belong to the desktop backend: `get_app_version` ("1.0.0"),
/// `is_autostart_enabled` and `set_autostart_enabled` ("enabled"), `check_accessibility` (whether the
/// backend's `input_access` is granted), `request_accessibility` (asks the backend for it: null), `show_success_hud`
/// ("title"), `stop_screen_drawing`, `clear_screen_drawing`, `undo_screen_drawing` and `set_drawing_pen` ("colour",
/// "width"; see `overlay::checked_drawing_pen`). `autostart` is none when the executable path could not
/// be read; the autostart commands then answer that error.
///
/// The overlay pages' side of the overlay window (see OverlayWindowGtk): `get_overlay_surface` ({serial,
/// composited, erases, origins}), `set_overlay_region` ("serial", "sequence", "strokes", "boxes") and
/// `overlay_painted` ("serial", "sequence", "width", "height", "erased"), both with an optional "surface" (the
/// index of the page's surface; the first without). `overlay_window` is null when the overlay could not be
/// created: the page is then told that it is composited and its reports are ignored.
///
/// `pick_window_application` lets the user click a window (`window_picker`, none where the desktop cannot): its
/// application as {path, name}, null when cancelled or when the window is Vortixa's own, an error naming the
/// application when it has no desktop entry.
void register_desktop_commands(commands::CommandRegistry& registry, overlay::OverlayController& overlay,
                               OverlayWindowGtk* overlay_window, Result<AutostartEntry> autostart,
                               linux_backend::InputAccess& input_access, linux_backend::WindowPicker* window_picker);

}  // namespace vortixa::linux_app
