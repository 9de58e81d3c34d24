/*
 * Decides between evdev and X11 input from environment variables read through the function passed
 * in, so the choice depends on nothing else.
 */
#include "linux/evdev/input_choice.h"

#include <string_view>

namespace vortixa::evdev {

InputChoice choose_input(const std::function<const char*(const char*)>& getenv) {
    InputChoice choice;
    // Only the exact lower-case words count: "X11" sets the warning and falls through to the
    // session check, while an empty value falls through silently.
    if (const char* asked = getenv("VORTIXA_INPUT"); asked && *asked) {
        const std::string_view text(asked);
        if (text == "evdev" || text == "x11")
            return {text == "evdev", std::nullopt};
        choice.warning =
            "Vortixa: VORTIXA_INPUT=" + std::string(text) + " is neither evdev nor x11; the session decides";
    }
    const char* session = getenv("XDG_SESSION_TYPE");
    const char* wayland = getenv("WAYLAND_DISPLAY");
    if (session && *session)
        choice.evdev = std::string_view(session) == "wayland";
    else
        choice.evdev = wayland && *wayland;
    return choice;
}

}  // namespace vortixa::evdev
