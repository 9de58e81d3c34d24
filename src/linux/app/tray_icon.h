#pragma once

#include "linux/app/owned_widget.h"
#include "linux/gobject_ptr.h"
#include "shell/tray_menu.h"

#include <libayatana-appindicator/app-indicator.h>

#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vortixa::linux_app {

/// Draws the two tray images (36 × 36, black with alpha: a drawn stroke ending in a pointer arrow, or in a pause
/// sign while gestures are paused) into "{folder}/vortixa-tray-symbolic.png" and
/// "{folder}/vortixa-tray-paused-symbolic.png" for the indicator host, which loads icons by name from a folder and
/// recolours symbolic ones for its panel. Answers the file system's error text.
Result<void> write_tray_images(const std::filesystem::path& folder);

/// The tray icon "main-tray" with its four-item menu, over libayatana-appindicator. The indicator host opens the
/// menu on a left click (it has no separate left-click signal). The icon shows whether gestures are paused, and
/// its accessible description says so in the interface language. Main thread only.
class TrayIcon final : public shell::TrayMenu {
public:
    using Handler = std::function<void(std::string_view item_id)>;

    /// Builds the indicator with the image in `icon_folder`, the menu labelled for `language` and the pause item
    /// for an active state; `on_item` receives "open", "toggle_pause", "show_settings" or "quit".
    TrayIcon(const std::filesystem::path& icon_folder, config::AppLanguage language, Handler on_item);
    ~TrayIcon() override;
    TrayIcon(const TrayIcon&) = delete;
    TrayIcon& operator=(const TrayIcon&) = delete;

    Result<void> update(config::AppLanguage language, bool paused) override;

private:
    static void on_activate(GtkMenuItem* item, gpointer data);
    void show_state(config::AppLanguage language, bool paused);

    Handler m_on_item;
    linux_backend::GObjectPtr<AppIndicator> m_indicator;
    OwnedWidget m_menu;
    std::array<GtkWidget*, 4> m_items{};  // held by the menu
    std::vector<linux_backend::SignalConnection> m_item_signals;
};

}  // namespace vortixa::linux_app
