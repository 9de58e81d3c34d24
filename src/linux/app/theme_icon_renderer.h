#pragma once

#include "linux/gobject_ptr.h"

#include <gtk/gtk.h>

#include <mutex>
#include <optional>
#include <string>

namespace vortixa::linux_app {

/// Renders icons through a GTK icon theme of its own into square PNG data URLs. Unlike the screen's default theme,
/// this one is attached to no screen, so the main thread never touches it behind the renderer's lock: any thread
/// may render, one at a time.
class ThemeIconRenderer {
public:
    /// The catalogue's icon size, in pixels.
    static constexpr int kIconSize = 96;

    /// `theme_name`: the icon theme to look in first (hicolor is always the fallback); empty for GTK's default.
    explicit ThemeIconRenderer(const std::string& theme_name);

    /// The icon at kIconSize x kIconSize (a smaller or oblong image is centred on a transparent square), as
    /// "data:image/png;base64,...". None when the theme has no such icon or it cannot be loaded.
    std::optional<std::string> png_data_url(GIcon* icon);

    /// Looks in `theme_name` from now on (the user chose another icon theme).
    void set_theme_name(const std::string& theme_name);

    /// The icon theme the user's GTK settings name; empty when none. Main thread.
    static std::string current_theme_name();

private:
    std::mutex m_mutex;
    linux_backend::GObjectPtr<GtkIconTheme> m_theme;
};

}  // namespace vortixa::linux_app
