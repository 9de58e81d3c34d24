#pragma once

#include "linux/app/theme_icon_renderer.h"
#include "linux/gobject_ptr.h"
#include "platform/application_catalog.h"

#include <gio/gio.h>

#include <functional>
#include <memory>

namespace vortixa::linux_app {

/// The applications of the desktop menu, read through GIO: every desktop entry GIO finds in the user's data folder
/// and XDG_DATA_DIRS (the user's entry of an id replacing the system's), without those the desktop hides (NoDisplay,
/// Hidden, OnlyShowIn, NotShowIn for XDG_CURRENT_DESKTOP) and those GIO cannot read. Names are the entries' names in
/// the session's language (LANGUAGE, LC_MESSAGES); the aliases are the desktop file id, the untranslated Name and
/// the GenericName where they differ from the name. Entries in the user's data folder are the "user" source.
class GioDesktopEntries final : public platform::DesktopEntries {
public:
    explicit GioDesktopEntries(std::shared_ptr<ThemeIconRenderer> icons) : m_icons(std::move(icons)) {}

    std::vector<platform::CatalogEntry> read_applications() override;
    /// A desktop entry's Icon; any other absolute path's icon for its type (a folder, a PDF document). None for
    /// a relative path, a missing file, an entry that cannot be read or has no icon.
    std::optional<std::string> icon_data_url(const std::string& path) override;

private:
    std::shared_ptr<ThemeIconRenderer> m_icons;
};

/// Tells the catalogue when what it shows changed: GIO's application monitor (entries installed, changed or
/// removed) and the user's choice of icon theme. Create and destroy it on the main thread, whose main loop
/// delivers both; destruction disconnects.
class CatalogWatch {
public:
    CatalogWatch(std::shared_ptr<platform::ApplicationCatalog> catalog, std::shared_ptr<ThemeIconRenderer> icons);
    CatalogWatch(const CatalogWatch&) = delete;
    CatalogWatch& operator=(const CatalogWatch&) = delete;

private:
    std::shared_ptr<platform::ApplicationCatalog> m_catalog;
    std::shared_ptr<ThemeIconRenderer> m_icons;
    linux_backend::GObjectPtr<GAppInfoMonitor> m_monitor;
    linux_backend::GObjectPtr<GtkSettings> m_settings;
    linux_backend::SignalConnection m_monitor_changed;
    linux_backend::SignalConnection m_theme_changed;
};

}  // namespace vortixa::linux_app
