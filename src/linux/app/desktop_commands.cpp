#include "linux/app/desktop_commands.h"

#include <memory>

namespace vortixa::linux_app {

void register_desktop_commands(commands::CommandRegistry& registry, overlay::OverlayController& overlay,
                               Result<AutostartEntry> autostart) {
    using commands::ThreadClass;
    auto entry = std::make_shared<Result<AutostartEntry>>(std::move(autostart));

    registry.add("get_app_version", ThreadClass::Main,
                 []() -> Result<json::Json> { return json::Json(VORTIXA_VERSION); });

    registry.add("is_autostart_enabled", ThreadClass::Blocking, [entry]() -> Result<json::Json> {
        if (!*entry)
            return entry->error();
        return json::Json(VORTIXA_TRY((*entry)->is_enabled()));
    });
    registry.add(
        "set_autostart_enabled", ThreadClass::Blocking,
        [entry](bool enabled) -> Result<json::Json> {
            if (!*entry)
                return entry->error();
            VORTIXA_TRY((*entry)->set_enabled(enabled));
            return json::Json(nullptr);
        },
        commands::arg<bool>("enabled"));

    registry.add("check_accessibility", ThreadClass::Main, []() -> Result<json::Json> { return json::Json(true); });
    registry.add("request_accessibility", ThreadClass::Main,
                 []() -> Result<json::Json> { return json::Json(nullptr); });

    registry.add(
        "show_success_hud", ThreadClass::Main,
        [&overlay](const std::string& title) -> Result<json::Json> {
            overlay.show_success_hud(title);
            return json::Json(nullptr);
        },
        commands::arg<std::string>("title"));
    registry.add("stop_screen_drawing", ThreadClass::Main, [&overlay]() -> Result<json::Json> {
        overlay.stop_screen_drawing();
        return json::Json(nullptr);
    });
    registry.add("clear_screen_drawing", ThreadClass::Async, [&overlay]() -> Result<json::Json> {
        overlay.clear_screen_drawing();
        return json::Json(nullptr);
    });
}

}  // namespace vortixa::linux_app
