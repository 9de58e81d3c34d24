/*
 * Checks how the environment decides between evdev and X11 input, and when that choice carries a
 * warning.
 */
#include "linux/evdev/input_choice.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace vortixa::evdev {
namespace {

TEST(ChooseInput, WaylandSessionsTakeEvdevAndTheVariableOverrides) {
    struct Case {
        std::map<std::string, std::string> environment;
        bool evdev;
        bool warning;
    };
    // The session type outranks WAYLAND_DISPLAY, which counts when the type is unset. A known
    // VORTIXA_INPUT overrides both; an unknown one such as libinput leaves the session's choice
    // and adds a warning, and an empty one acts as unset.
    const Case cases[] = {
        {{}, false, false},
        {{{"XDG_SESSION_TYPE", "x11"}, {"WAYLAND_DISPLAY", "wayland-0"}}, false, false},
        {{{"XDG_SESSION_TYPE", "wayland"}}, true, false},
        {{{"WAYLAND_DISPLAY", "wayland-0"}}, true, false},
        {{{"XDG_SESSION_TYPE", "wayland"}, {"VORTIXA_INPUT", "x11"}}, false, false},
        {{{"XDG_SESSION_TYPE", "x11"}, {"VORTIXA_INPUT", "evdev"}}, true, false},
        {{{"XDG_SESSION_TYPE", "wayland"}, {"VORTIXA_INPUT", "libinput"}}, true, true},
        {{{"XDG_SESSION_TYPE", "tty"}, {"VORTIXA_INPUT", ""}}, false, false},
    };
    for (const auto& c : cases) {
        std::string trace;
        for (const auto& [name, value] : c.environment)
            trace += name + "=" + value + " ";
        SCOPED_TRACE(trace);
        // Answers as getenv() does, with null for an unset variable, so unset and empty stay
        // distinct.
        const auto choice = choose_input([&](const char* name) -> const char* {
            const auto found = c.environment.find(name);
            return found == c.environment.end() ? nullptr : found->second.c_str();
        });
        EXPECT_EQ(choice.evdev, c.evdev);
        EXPECT_EQ(choice.warning.has_value(), c.warning);
    }
}

}  // namespace
}  // namespace vortixa::evdev
