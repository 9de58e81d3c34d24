#include "linux/backend_choice.h"

#include "linux/evdev_backend.h"
#include "linux/wayland/layer_shell_probe.h"
#include "linux/wayland/wayland_backend.h"
#include "linux/wayland/windows_choice.h"
#include "linux/x11/x11_backend.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace vortixa::linux_backend {
namespace {

constexpr char kXWaylandWindowsNote[] =
    "This Wayland compositor offers no layer shell: the trail, the card and the screen corners are XWayland windows, "
    "and the scratchpad's shortcut works only while an X11 (XWayland) window has the focus.";

}  // namespace

std::unique_ptr<DesktopBackend> choose_desktop_backend() {
    // A Wayland session takes its input below the compositor, where XWayland would see the pointer only over the
    // windows of X11 programs (VORTIXA_INPUT=evdev|x11 overrides). Its windows are layer-shell surfaces where the
    // compositor offers layer shell, else X11 windows on XWayland (VORTIXA_WINDOWS=wayland|x11 overrides); an X
    // session has X11 for everything.
    const bool evdev_input = session_uses_evdev_input();
    const auto windows = choose_windows(std::getenv, evdev_input, &compositor_offers_layer_shell);
    if (windows.warning)
        std::fprintf(stderr, "%s\n", windows.warning->c_str());
    if (windows.system == WindowSystem::Wayland) {
        auto backend = make_wayland_backend();
        auto note = backend->session_note();
        return with_evdev_input(std::move(backend), std::move(note));
    }
    auto backend = make_x11_backend();
    if (!evdev_input)
        return backend;
    const char* session = std::getenv("XDG_SESSION_TYPE");
    const bool wayland_session = session && std::string(session) == "wayland";
    return with_evdev_input(std::move(backend),
                            wayland_session ? std::optional<std::string>(kXWaylandWindowsNote) : std::nullopt);
}

}  // namespace vortixa::linux_backend
