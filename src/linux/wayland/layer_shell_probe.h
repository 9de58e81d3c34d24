#pragma once

namespace vortixa::linux_backend {

/// Whether the Wayland compositor of this session ($WAYLAND_DISPLAY) announces zwlr_layer_shell_v1, which the
/// Wayland backend's overlay, corners, toolbar and scratchpad are made of (wlroots compositors, KDE; not GNOME).
/// Asks on a connection of its own, closed again before GTK opens its display; false when none can be made.
bool compositor_offers_layer_shell();

}  // namespace vortixa::linux_backend
