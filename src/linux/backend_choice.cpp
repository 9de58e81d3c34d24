#include "linux/backend_choice.h"

#include "linux/evdev_backend.h"
#include "linux/wayland/layer_shell_probe.h"
#include "linux/wayland/wayland_backend.h"
#include "linux/wayland/windows_choice.h"
#include "linux/x11/x11_backend.h"

#include <cstdio>
#include <cstdlib>

namespace vortixa::linux_backend {

std::unique_ptr<DesktopBackend> choose_desktop_backend() {
    // A Wayland session takes its input below the compositor, where XWayland would see the pointer only over the
    // windows of X11 programs (VORTIXA_INPUT=evdev|x11 overrides). Its windows are layer-shell surfaces where the
    // compositor offers layer shell, else X11 windows on XWayland (VORTIXA_WINDOWS=wayland|x11 overrides); an X
    // session has X11 for everything.
    const bool evdev_input = session_uses_evdev_input();
    const auto windows = choose_windows(std::getenv, evdev_input, &compositor_offers_layer_shell);
    if (windows.warning)
        std::fprintf(stderr, "%s\n", windows.warning->c_str());
    if (windows.system == WindowSystem::Wayland)
        return with_evdev_input(make_wayland_backend());
    auto backend = make_x11_backend();
    if (evdev_input)
        return with_evdev_input(std::move(backend));
    return backend;
}

}  // namespace vortixa::linux_backend
