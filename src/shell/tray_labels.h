#pragma once

#include "config/app_config.h"

#include <array>
#include <string_view>

namespace vortixa::shell {

/// The message a tray operation answers when the tray icon "main-tray" does not exist.
inline constexpr std::string_view kTrayUnavailableMessage = "Vortixa tray icon is unavailable";

struct TrayMenuItem {
    std::string_view id;     // "open", "toggle_pause", "show_settings", "quit"
    std::string_view label;  // in the configured language

    friend bool operator==(const TrayMenuItem&, const TrayMenuItem&) = default;
};

/// The four tray items in menu order, labelled for `language`; the pause item names what the next click does.
std::array<TrayMenuItem, 4> tray_menu_items(config::AppLanguage language, bool paused);

/// The tray icon's accessible description, which screen readers announce for it: the program and whether its
/// gestures are paused, in `language`.
std::string_view tray_icon_description(config::AppLanguage language, bool paused);

}  // namespace vortixa::shell
