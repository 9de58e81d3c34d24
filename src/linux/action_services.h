#pragma once

#include "actions/action_execution.h"
#include "linux/desktop_backend.h"

#include <memory>

namespace vortixa::linux_backend {

/// The real action facilities: GIO launching, "sh" "-lc", and the backend's shortcut sender. The services are
/// shared by the gesture path and `execute_action_command` and are safe to use from several threads at once;
/// action threads keep them alive for as long as they run.
class LinuxActionServices {
public:
    explicit LinuxActionServices(std::unique_ptr<ShortcutKeys> keys);

    const std::shared_ptr<const actions::ActionServices>& services() const { return m_services; }

    /// Before the main loop's end is left behind: lets go of what typing shortcuts holds (on X11 its connection,
    /// which an action thread still running could otherwise close after Xlib's exit-time clean-up). Shortcuts sent
    /// later fail.
    void stop_shortcuts();

private:
    struct Facilities;

    std::shared_ptr<Facilities> m_facilities;
    std::shared_ptr<const actions::ActionServices> m_services;
};

}  // namespace vortixa::linux_backend
