/*
 * Runs choose_windows over a table of sessions and checks three things per row: the window system
 * picked, whether a warning comes with it, and whether the compositor was asked about layer shell.
 * The environment and the compositor query go in as callbacks, so the result depends on the row
 * and not on the session the test runs in.
 */
#include "linux/wayland/windows_choice.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace vortixa::linux_backend {
namespace {

using Environment = std::map<std::string, std::string>;

TEST(ChooseWindows, LayerShellWaylandSessionsGetWaylandWindowsAndTheVariableOverrides) {
    const Environment wayland{{"XDG_SESSION_TYPE", "wayland"}, {"WAYLAND_DISPLAY", "wayland-1"}, {"DISPLAY", ":0"}};
    // Takes the environment by value, so a row gets its own changed copy and the shared base stays
    // as it was. Setting DISPLAY to "" leaves the variable present but empty.
    auto with = [](Environment environment, const std::string& name, const std::string& value) {
        environment[name] = value;
        return environment;
    };
    struct Case {
        const char* what;
        Environment environment;
        bool evdev_input;
        bool layer_shell;
        WindowSystem system;
        bool warning;
        // The query is expected where its answer can still matter: an x11 override, X11 input or a
        // missing WAYLAND_DISPLAY settles the choice without it.
        bool asks_compositor;
    };
    const Case cases[] = {
        {"X session", {{"XDG_SESSION_TYPE", "x11"}, {"DISPLAY", ":0"}}, false, true, WindowSystem::X11, false, false},
        {"sway or KDE", wayland, true, true, WindowSystem::Wayland, false, true},
        {"GNOME: no layer shell, XWayland windows", wayland, true, false, WindowSystem::X11, false, true},
        {"GNOME without XWayland", with(wayland, "DISPLAY", ""), true, false, WindowSystem::X11, true, true},
        {"X11 input keeps X11 windows", wayland, false, true, WindowSystem::X11, false, false},
        {"override to x11", with(wayland, "VORTIXA_WINDOWS", "x11"), true, true, WindowSystem::X11, false, false},
        {"override to wayland without layer shell", with(wayland, "VORTIXA_WINDOWS", "wayland"), true, false,
         WindowSystem::X11, true, true},
        {"override to wayland in an X session",
         {{"DISPLAY", ":0"}, {"VORTIXA_WINDOWS", "wayland"}},
         true,
         true,
         WindowSystem::X11,
         true,
         false},
        {"override to wayland with a nested compositor",
         {{"XDG_SESSION_TYPE", "x11"}, {"WAYLAND_DISPLAY", "w-2"}, {"VORTIXA_WINDOWS", "wayland"}},
         true,
         true,
         WindowSystem::Wayland,
         false,
         true},
        {"unknown value: the session decides", with(wayland, "VORTIXA_WINDOWS", "gtk"), true, true,
         WindowSystem::Wayland, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        bool asked = false;
        const auto choice = choose_windows(
            [&](const char* name) -> const char* {
                // A missing name gives nullptr, as getenv does. The returned text belongs to
                // c.environment, which outlives the call.
                const auto found = c.environment.find(name);
                return found == c.environment.end() ? nullptr : found->second.c_str();
            },
            c.evdev_input,
            [&] {
                asked = true;
                return c.layer_shell;
            });
        EXPECT_EQ(choice.system, c.system);
        EXPECT_EQ(choice.warning.has_value(), c.warning) << choice.warning.value_or("");
        EXPECT_EQ(asked, c.asks_compositor);
    }
}

}  // namespace
}  // namespace vortixa::linux_backend
