#pragma once

#include "actions/action_execution.h"

namespace vortixa::linux_backend {

/// Opens desktop entries, paths and web addresses through GIO: a desktop entry with GDesktopAppInfo, anything else
/// with the default handler of its content type or URI scheme (the user's mimeapps.list choice). Each call returns
/// once GIO has started the handler (for one started over D-Bus: once it has answered) or reported why it could
/// not; failures read
/// "Launcher gio open '{target}' failed with {GIO's message}". Needs no main loop; safe on any thread.
class GioLauncher final : public actions::Launcher {
public:
    Result<void> launch_desktop_entry(const std::string& path) override;
    Result<void> open_path(const std::string& path) override;
    Result<void> open_url(const std::string& url) override;
    bool is_web_url(std::string_view text) const override;
    std::string open_command_line(std::string_view target) const override;
};

}  // namespace vortixa::linux_backend
