#pragma once

#include <functional>
#include <optional>
#include <string>

namespace vortixa::linux_backend {

/// Where the application's windows go: X11 windows (an X session, or XWayland) or layer-shell surfaces on the
/// Wayland compositor itself.
enum class WindowSystem { X11, Wayland };

/// A Wayland session whose input comes through evdev and whose compositor offers layer shell gets Wayland
/// windows; every other session X11 windows. VORTIXA_WINDOWS=wayland|x11 overrides, as far as the session allows:
/// Wayland windows need a Wayland display, layer shell and evdev input (the X11 pointer listener needs the X11
/// backend).
struct WindowsChoice {
    WindowSystem system = WindowSystem::X11;
    /// The line for standard error when VORTIXA_WINDOWS holds something else or asks for what the session cannot
    /// do, or when the session has neither layer shell nor an X display for the windows.
    std::optional<std::string> warning;

    friend bool operator==(const WindowsChoice&, const WindowsChoice&) = default;
};

/// `layer_shell` asks the compositor; it is called only when the answer matters.
WindowsChoice choose_windows(const std::function<const char*(const char*)>& getenv, bool evdev_input,
                             const std::function<bool()>& layer_shell);

}  // namespace vortixa::linux_backend
