/*
 * Chooses X11 or Wayland windows from the environment, the input layer and the compositor's
 * answer. A request for x11 settles it at once; otherwise the session must be Wayland or wayland
 * requested, and then the first unmet requirement falls back to X11. Warnings are returned to the
 * caller, not printed.
 */
#include "linux/wayland/windows_choice.h"

#include <string_view>

namespace vortixa::linux_backend {
namespace {

// An empty variable counts as unset, so an empty VORTIXA_WINDOWS brings no warning.
bool set(const char* value) { return value && *value; }

}  // namespace

WindowsChoice choose_windows(const std::function<const char*(const char*)>& getenv, bool evdev_input,
                             const std::function<bool()>& layer_shell) {
    // This views the string getenv returned, which must stay valid through the later lookups.
    std::optional<std::string_view> asked;
    std::optional<std::string> warning;
    if (const char* value = getenv("VORTIXA_WINDOWS"); set(value)) {
        const std::string_view text(value);
        if (text == "wayland" || text == "x11")
            asked = text;
        else
            warning =
                "Vortixa: VORTIXA_WINDOWS=" + std::string(text) + " is neither wayland nor x11; the session decides";
    }
    if (asked == "x11")
        return {WindowSystem::X11, std::nullopt};

    const bool wayland_display = set(getenv("WAYLAND_DISPLAY"));
    const char* session = getenv("XDG_SESSION_TYPE");
    // A set session type outranks the display: "tty" with WAYLAND_DISPLAY set yields X11 unless
    // wayland was requested.
    const bool wayland_session = set(session) ? std::string_view(session) == "wayland" : wayland_display;
    if (asked != "wayland" && !wayland_session)
        return {WindowSystem::X11, warning};

    // The compositor is asked last, once a display and evdev input are certain.
    std::optional<std::string> missing;
    if (!wayland_display)
        missing = "no Wayland display (WAYLAND_DISPLAY is not set)";
    else if (!evdev_input)
        missing = "input through X11 (VORTIXA_INPUT=x11)";
    else if (!layer_shell())
        missing = "a compositor without layer shell (zwlr_layer_shell_v1)";
    if (!missing)
        return {WindowSystem::Wayland, warning};

    // In the second branch only layer shell can be missing, as its condition rules out the other
    // two.
    if (asked == "wayland")
        warning =
            "Vortixa: VORTIXA_WINDOWS=wayland needs a Wayland display with layer shell and input through evdev; "
            "with " +
            *missing + " the windows are X11 windows";
    else if (!set(getenv("DISPLAY")) && wayland_display && evdev_input)
        warning =
            "Vortixa: this Wayland compositor offers no layer shell and there is no XWayland (DISPLAY is not "
            "set): the overlay, corners, toolbar and scratchpad cannot be shown";
    return {WindowSystem::X11, warning};
}

}  // namespace vortixa::linux_backend
