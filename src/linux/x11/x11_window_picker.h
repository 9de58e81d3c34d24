#pragma once

#include "linux/desktop_backend.h"
#include "linux/wake_fd.h"

#include <mutex>
#include <string>

namespace vortixa::linux_backend {

/// Picking by click on X11: an active grab of the pointer on the root window, with a crosshair cursor, and of the
/// keyboard for Escape, on a connection of its own for the one pick. The window a click lands on is the root's
/// child under the pointer (a window manager's frame or the client itself), resolved to its application as the
/// active-window tracker resolves windows. Both the press and the release are taken, so the clicked window sees
/// neither. In a Wayland session, where XWayland sees clicks only on the windows of X11 programs, it refuses.
class X11WindowPicker final : public WindowPicker {
public:
    /// `display_name` empty: the environment's DISPLAY.
    explicit X11WindowPicker(std::string display_name = {}) : m_display_name(std::move(display_name)) {}

    Result<std::optional<PickedWindow>> pick() override;
    void close() override;

private:
    std::string m_display_name;
    std::mutex m_mutex;
    bool m_closed = false;   // under m_mutex
    bool m_picking = false;  // under m_mutex
    WakeFd m_stop;
};

}  // namespace vortixa::linux_backend
