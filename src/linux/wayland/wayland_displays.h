#pragma once

#include "linux/wayland/layer_shell_windows.h"
#include "overlay/overlay_services.h"

namespace vortixa::linux_backend {

/// The displays as GDK's Wayland backend knows the compositor's outputs, in logical coordinates (GDK gives a
/// Wayland output's logical geometry), and the pointer where the overlay last read it (a Wayland client learns the
/// pointer's position only over its own surfaces), else where GDK last saw it. Main thread only.
class WaylandDisplays final : public overlay::DisplayService {
public:
    explicit WaylandDisplays(const LayerShellWindows& windows) : m_windows(windows) {}

    Result<std::vector<Rect>> displays() override;
    Result<std::optional<Rect>> primary_display() override;
    std::optional<gesture::GesturePoint> pointer_location() override;

private:
    const LayerShellWindows& m_windows;
};

}  // namespace vortixa::linux_backend
