#pragma once

#include "common/result.h"
#include "config/app_config.h"

namespace vortixa::shell {

/// The tray icon's menu. Main thread only.
class TrayMenu {
public:
    virtual ~TrayMenu() = default;
    /// Rebuilds the four items (`tray_menu_items`) and installs them on the tray icon "main-tray". Answers the
    /// shell's message when the menu cannot be built, or `kTrayUnavailableMessage` when the icon does not exist.
    virtual Result<void> update(config::AppLanguage language, bool paused) = 0;
};

}  // namespace vortixa::shell
