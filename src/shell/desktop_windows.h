#pragma once

#include "config/app_config.h"

namespace vortixa::shell {

/// The windows of the application as the commands need them. Main thread only; every failure inside is ignored.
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
