#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vortixa::platform {

/// What a window tells about the application that owns it.
struct WindowIdentity {
    std::optional<std::string> gtk_application_id;  // _GTK_APPLICATION_ID, e.g. "org.gnome.Calculator"
    std::optional<std::string> wm_class_instance;   // first WM_CLASS string, e.g. "firefox-esr"
    std::optional<std::string> wm_class_name;       // second WM_CLASS string, e.g. "Firefox-esr"
    std::optional<std::string> executable;          // canonical path of the owning local process's program
};

/// One installed desktop entry, as far as matching needs it.
struct DesktopEntrySummary {
    std::string path;              // the ".desktop" file
    std::string id;                // desktop file id, e.g. "org.gnome.Calculator.desktop"
    std::string startup_wm_class;  // StartupWMClass, empty when absent
    std::string executable;        // canonical path of the Exec program, empty when it cannot be found
};

/// The desktop entry a window belongs to, tried in this order: the GTK application id against the entry id; the
/// WM_CLASS name or instance against StartupWMClass (exact, then ignoring ASCII case); WM_CLASS against the entry
/// id without ".desktop" (ignoring ASCII case; for reverse-DNS ids also its last part); the executable against the
/// Exec program, only when exactly one entry runs that program (interpreters such as python3 run many). Among
/// equal matches the earlier entry wins, so pass entries in lookup precedence (user entries first).
std::optional<std::string> match_desktop_entry(const WindowIdentity& window,
                                               const std::vector<DesktopEntrySummary>& entries);

/// What a Wayland compositor tells about a window, as far as matching uses it: its app id (an xdg toplevel's, by
/// convention the desktop entry's id without ".desktop"; under XWayland the compositor passes the WM_CLASS; KWin and
/// GNOME Shell may name the desktop entry itself, with or without ".desktop") and, where the compositor says which
/// process owns the window, that process's program. The app id then stands for the GTK application id and both
/// WM_CLASS strings, so the same rules apply as to a window that tells them apart.
WindowIdentity identity_from_app_id(std::string_view app_id, std::optional<std::string> executable = std::nullopt);

}  // namespace vortixa::platform
