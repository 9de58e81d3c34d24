#pragma once

#include "linux/desktop_backend.h"

#include <memory>

namespace vortixa::linux_backend {

/// The Wayland backend, for a compositor that offers layer shell (`compositor_offers_layer_shell`): GTK on its
/// Wayland backend, displays from GDK's monitors, the overlay, corners, toolbar and scratchpad as layer-shell
/// surfaces, and the pointer read by the overlay while a stroke is drawn. Its input (mice, click replay, shortcut
/// keys, input access) is the evdev layer's, put over it by `with_evdev_input`; on its own it has none. The
/// application under the pointer is "unknown" and global shortcuts are refused as unavailable. Call before GTK
/// opens its display.
std::unique_ptr<DesktopBackend> make_wayland_backend();

}  // namespace vortixa::linux_backend
