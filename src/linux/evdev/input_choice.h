#pragma once

#include <functional>
#include <optional>
#include <string>

namespace vortixa::evdev {

/// Whether a session's input comes through evdev: VORTIXA_INPUT=evdev or x11 says so; otherwise a Wayland session
/// does (XDG_SESSION_TYPE=wayland, or no session type and WAYLAND_DISPLAY set).
struct InputChoice {
    bool evdev = false;
    /// Set when VORTIXA_INPUT holds something else, which is then ignored: the line for standard error.
    std::optional<std::string> warning;

    friend bool operator==(const InputChoice&, const InputChoice&) = default;
};

InputChoice choose_input(const std::function<const char*(const char*)>& getenv);

}  // namespace vortixa::evdev
