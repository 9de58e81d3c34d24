#pragma once

#include "common/result.h"
#include "linux/compositor_focus/focus_report_service.h"

#include <cstdint>

namespace vortixa::compositor_focus {

/// The GNOME Shell extension shipped in the package (data/gnome-shell/), which reports the active window and the
/// one under the pointer to `kReportBusName` whenever that name has an owner.
inline constexpr const char* kShellExtensionUuid = "window-reports@vortixa.app";

/// The GNOME peer: reports only from org.gnome.Shell's owner; the extension starts reporting by itself when our
/// name appears.
ReportPeer shell_extension_report_peer();

enum class ShellExtensionState : std::uint8_t {
    NoShell,       ///< GNOME Shell does not answer on the session bus
    NotInstalled,  ///< the shell does not know the extension (not installed, or installed after it started)
    Disabled,      ///< installed, not running
    Enabled,
};

/// Asks GNOME Shell (org.gnome.Shell.Extensions) about the extension; waits at most a second or two. Not on the
/// main thread or the input path.
ShellExtensionState shell_extension_state();

/// Asks GNOME Shell to enable the extension (the shell may ask the user). Errors: "GNOME Shell did not answer:
/// {reason}", "GNOME Shell does not know the Vortixa extension: install the Vortixa package, then log out and
/// back in", "GNOME Shell did not enable the Vortixa extension".
Result<void> enable_shell_extension();

}  // namespace vortixa::compositor_focus
