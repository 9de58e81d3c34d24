#pragma once

#include "common/result.h"
#include "linux/compositor_focus/focus_report_service.h"

#include <string>
#include <string_view>

namespace vortixa::compositor_focus {

/// The GNOME Shell extension shipped in the package (data/gnome-shell/), which reports the active window and the
/// one under the pointer to `kReportBusName` whenever that name has an owner. It comes in two variants that report
/// the same, one for each way GNOME Shell loads extensions; each lists only the versions of its way, so a shell
/// runs the one made for it and calls the other out of date.
inline constexpr const char* kShellExtensionUuid = "window-reports@vortixa.app";  ///< GNOME Shell 42 to 44: scripts
inline constexpr const char* kModuleShellExtensionUuid =
    "window-reports-45@vortixa.app";  ///< GNOME Shell 45 and later: ES modules

/// The variant GNOME Shell `shell_version` ("44.10", "46.rc") runs: the script one before 45, the module one from
/// 45 on and for a version it cannot read (the shells that might answer so are newer ones).
const char* shell_extension_uuid(std::string_view shell_version);

/// The GNOME peer: reports only from org.gnome.Shell's owner; the extension starts reporting by itself when our
/// name appears.
ReportPeer shell_extension_report_peer();

/// Asks GNOME Shell (org.gnome.Shell.Extensions) for its version and to enable the variant made for it (the shell
/// may ask the user), and the other one too, so that an upgrade across GNOME Shell 45 keeps the reports coming (a
/// shell leaves an out-of-date extension alone). Waits at most a second or two per call: not on the main thread or
/// the input path. `bus_address` empty: the session bus. Errors: "GNOME Shell did not answer: {reason}", "GNOME
/// Shell does not know the Vortixa extension: install the Vortixa package, then log out and back in", "The Vortixa
/// extension was not made for GNOME Shell {version}: update Vortixa, or let GNOME Shell run extensions made for
/// older versions (gsettings set org.gnome.shell disable-extension-version-validation true)", "GNOME Shell could
/// not run the Vortixa extension: {reason}", "GNOME Shell did not enable the Vortixa extension".
Result<void> enable_shell_extension(const std::string& bus_address = {});

}  // namespace vortixa::compositor_focus
