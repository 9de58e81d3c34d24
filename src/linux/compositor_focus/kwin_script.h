#pragma once

#include "linux/compositor_focus/focus_report_service.h"

#include <string>

namespace vortixa::compositor_focus {

/// The KWin script that reports the active window and the window under the pointer to `kReportBusName` (KWin 5.27
/// and 6: both spellings of the workspace's active-window property and signal; the pointer through
/// `workspace.cursorPos` where KWin offers it, else only the active window is reported; this process's own windows
/// are never the window under the pointer).
std::string kwin_script_text();

/// The KWin peer: reports only from org.kde.KWin's owner; when KWin appears the script is written to the runtime
/// folder and loaded and started over org.kde.KWin /Scripting (a copy left loaded by an earlier run is unloaded
/// first), and unloaded at the end. `runtime_folder` empty: XDG_RUNTIME_DIR.
ReportPeer kwin_report_peer(std::string runtime_folder = {});

/// The plugin name the script is loaded under.
inline constexpr const char* kKWinScriptName = "vortixa-window-reports";

}  // namespace vortixa::compositor_focus
