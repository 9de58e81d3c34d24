#pragma once

#include "linux/desktop_backend.h"

#include <memory>

namespace vortixa::linux_backend {

/// The X11 backend, on an X server or on XWayland: the XCB pointer listener with its passive grabs, XTest click
/// replay and shortcuts, the `_NET_ACTIVE_WINDOW` tracker, keybinder's key grabs, RandR displays, shaped
/// override-redirect corner windows and server timestamps for focus. Call before GTK or anything else uses Xlib:
/// it turns on Xlib's locks for the several threads that hold connections of their own.
std::unique_ptr<DesktopBackend> make_x11_backend();

}  // namespace vortixa::linux_backend
