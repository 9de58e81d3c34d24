#pragma once

#include "common/result.h"
#include "config/app_config.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <string>

namespace vortixa::shell {

using Json = nlohmann::ordered_json;

/// Sends native events to the pages of every window. Any thread may call; delivery happens on the main thread,
/// in the order of the calls. A failed delivery is ignored.
class EventBus {
public:
    virtual ~EventBus() = default;
    virtual void emit(const std::string& event, const Json& payload) = 0;
};

/// The main-thread job queue (FIFO). Any thread may post; a post made on the main thread is queued too, never
/// run at once, so that jobs and events keep their order.
class MainThread {
public:
    virtual ~MainThread() = default;
    virtual void post(std::function<void()> job) = 0;
};

/// The tray icon's menu. Main thread only.
class TrayMenu {
public:
    virtual ~TrayMenu() = default;
    /// Rebuilds the four items (`tray_menu_items`) and installs them on the tray icon "main-tray". Answers the
    /// shell's message when the menu cannot be built, or `kTrayUnavailableMessage` when the icon does not exist.
    virtual Result<void> update(config::AppLanguage language, bool paused) = 0;
};

/// The windows of the application as the portable commands need them. Main thread only; every failure inside
/// is ignored.
class DesktopWindows {
public:
    virtual ~DesktopWindows() = default;
    /// Shows, un-minimizes and focuses the settings window "main".
    virtual void reveal_main_window() = 0;
    /// Themes every web-view window: "auto" follows the system, "light" and "dark" force that theme.
    virtual void apply_appearance(config::AppearancePreference appearance) = 0;
    /// Retitles the scratchpad window, if it exists, in `language`.
    virtual void apply_scratchpad_title(config::AppLanguage language) = 0;
};

}  // namespace vortixa::shell
