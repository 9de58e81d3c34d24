#include "linux/backend_choice.h"

#include "linux/evdev_backend.h"
#include "linux/x11/x11_backend.h"

namespace vortixa::linux_backend {

std::unique_ptr<DesktopBackend> choose_desktop_backend() {
    // Windows, displays and focus go through X11 in every session: an X session directly, a Wayland session
    // through XWayland. A Wayland session takes its input below the compositor, where XWayland would see the
    // pointer only over the windows of X11 programs; VORTIXA_INPUT=evdev|x11 overrides the choice.
    auto backend = make_x11_backend();
    if (session_uses_evdev_input())
        return with_evdev_input(std::move(backend));
    return backend;
}

}  // namespace vortixa::linux_backend
