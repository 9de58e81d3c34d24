#pragma once

#include "common/display.h"
#include "linux/wayland/layer_shell_windows.h"

namespace vortixa::linux_backend {

/// The displays as GDK's Wayland backend knows the compositor's outputs, in logical coordinates (GDK gives a
/// Wayland output's logical geometry) with their scale and connector names (Wayland names no primary output), and
/// the pointer where the overlay last read it (a Wayland client learns the
/// pointer's position only over its own surfaces), else where GDK last saw it. Main thread only.
class WaylandDisplays final : public DisplayQuery {
public:
    explicit WaylandDisplays(const LayerShellWindows& windows) : m_windows(windows) {}

    Result<std::vector<DisplayInfo>> displays() override;
    std::optional<Point> pointer_location() override;

private:
    const LayerShellWindows& m_windows;
};

}  // namespace vortixa::linux_backend
