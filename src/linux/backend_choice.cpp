#include "linux/backend_choice.h"

#include "linux/x11/x11_backend.h"

namespace vortixa::linux_backend {

std::unique_ptr<DesktopBackend> choose_desktop_backend() {
    // Every session is served by X11 today: an X session directly, a Wayland session through XWayland (the
    // backend's session note says what that cannot reach). A Wayland backend is chosen here from the session
    // (XDG_SESSION_TYPE, WAYLAND_DISPLAY), with VORTIXA_INPUT=evdev|x11 overriding.
    return make_x11_backend();
}

}  // namespace vortixa::linux_backend
