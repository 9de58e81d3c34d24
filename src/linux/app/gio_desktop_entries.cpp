/*
 * Reads the desktop's applications and icons through GIO and reports when either changes.
 * `read_applications` passes each desktop entry through one filter that drops it or builds its
 * catalogue entry, and `icon_data_url` first resolves a path to an icon and then has the renderer
 * draw it. `CatalogWatch` closes the circle: its signal handlers invalidate the catalogue.
 */
#include "linux/app/gio_desktop_entries.h"

#include <gio/gdesktopappinfo.h>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vortixa::linux_app {
namespace {

using platform::CatalogEntry;
using platform::InstalledApplication;
using GString = std::unique_ptr<gchar, linux_backend::GFreeDeleter>;

// `g_strstrip` edits its argument in place, hence the copy of GIO's constant text. Null gives an
// empty string.
std::string trimmed(const char* text) {
    if (!text)
        return {};
    GString copy(g_strdup(text));
    return g_strstrip(copy.get());
}

// "org.example.Editor.desktop" gives "org.example.Editor"; null gives an empty string.
std::string id_stem(const char* id) {
    std::string_view text = id ? id : "";
    if (text.ends_with(".desktop"))
        text.remove_suffix(std::string_view(".desktop").size());
    return std::string(text);
}

// The character after the folder must be a slash, so "/data/share-old/a" is not inside
// "/data/share".
bool inside(const std::string& path, const std::string& folder) {
    return !folder.empty() && path.size() > folder.size() && path.starts_with(folder) && path[folder.size()] == '/';
}

std::optional<CatalogEntry> catalog_entry(GDesktopAppInfo* info, const std::string& user_folder) {
    GAppInfo* app = G_APP_INFO(info);
    if (!g_app_info_should_show(app))
        return std::nullopt;
    const char* filename = g_desktop_app_info_get_filename(info);
    if (!filename || !g_utf8_validate(filename, -1, nullptr))
        return std::nullopt;
    const std::string stem = id_stem(g_app_info_get_id(app));
    // Without a Name GIO answers a placeholder; the file id tells more.
    GString untranslated(g_desktop_app_info_get_string(info, G_KEY_FILE_DESKTOP_KEY_NAME));
    // The displayed name is used only if the file has a Name at all; otherwise the file id without
    // its suffix stands in, and an entry with neither is dropped.
    std::string name = untranslated ? trimmed(g_app_info_get_name(app)) : std::string();
    if (name.empty())
        name = stem;
    if (name.empty())
        return std::nullopt;

    CatalogEntry entry;
    entry.application.name = name;
    entry.application.path = filename;
    entry.application.source =
        inside(filename, user_folder) ? InstalledApplication::Source::User : InstalledApplication::Source::System;
    // With the name "Dateien", the id "org.example.Files", the Name "Files" and the generic name
    // "File Manager", the last three become aliases in that order. In an untranslated session the
    // Name equals the name and is left out.
    for (const std::string& alias :
         {stem, trimmed(untranslated.get()), trimmed(g_desktop_app_info_get_generic_name(info))}) {
        auto& aliases = entry.application.aliases;
        if (!alias.empty() && alias != name && std::find(aliases.begin(), aliases.end(), alias) == aliases.end())
            aliases.push_back(alias);
    }
    GString key(g_utf8_strdown(name.c_str(), -1));
    entry.name_key = key.get();
    return entry;
}

linux_backend::GObjectPtr<GIcon> icon_of(const std::string& path) {
    if (path.empty() || path.front() != '/')
        return {};
    if (path.ends_with(".desktop")) {
        auto info =
            linux_backend::GObjectPtr<GDesktopAppInfo>::adopt(g_desktop_app_info_new_from_filename(path.c_str()));
        if (!info)
            return {};
        // The icon is borrowed from `info`, which is released on return, so the result takes its
        // own reference. The same holds for the file's icon below.
        return linux_backend::GObjectPtr<GIcon>::retain(g_app_info_get_icon(G_APP_INFO(info.get())));
    }
    auto file = linux_backend::GObjectPtr<GFile>::adopt(g_file_new_for_path(path.c_str()));
    // No error object is requested: a missing or unreadable file simply gives null.
    auto info = linux_backend::GObjectPtr<GFileInfo>::adopt(
        g_file_query_info(file.get(), G_FILE_ATTRIBUTE_STANDARD_ICON, G_FILE_QUERY_INFO_NONE, nullptr, nullptr));
    if (!info)
        return {};
    return linux_backend::GObjectPtr<GIcon>::retain(g_file_info_get_icon(info.get()));
}

}  // namespace

std::vector<CatalogEntry> GioDesktopEntries::read_applications() {
    const std::string user_folder = g_get_user_data_dir();
    std::vector<CatalogEntry> entries;
    GList* all = g_app_info_get_all();
    for (GList* item = all; item; item = item->next) {
        // `GAppInfo` is an interface, so the type is checked before the cast.
        if (!G_IS_DESKTOP_APP_INFO(item->data))
            continue;
        if (auto entry = catalog_entry(G_DESKTOP_APP_INFO(item->data), user_folder))
            entries.push_back(std::move(*entry));
    }
    // The list and a reference to each item belong to the caller. Skipped items stay in the list,
    // so they are released here as well.
    g_list_free_full(all, g_object_unref);
    return entries;
}

std::optional<std::string> GioDesktopEntries::icon_data_url(const std::string& path) {
    auto icon = icon_of(path);
    return icon ? m_icons->png_data_url(icon.get()) : std::nullopt;
}

// The handlers get a bare `this`. The connections are declared last and so destroyed first, while
// the catalogue and renderer they use still exist. Without default GTK settings, only the
// application monitor is watched.
CatalogWatch::CatalogWatch(std::shared_ptr<platform::ApplicationCatalog> catalog,
                           std::shared_ptr<ThemeIconRenderer> icons)
    : m_catalog(std::move(catalog)),
      m_icons(std::move(icons)),
      m_monitor(linux_backend::GObjectPtr<GAppInfoMonitor>::adopt(g_app_info_monitor_get())),
      m_settings(linux_backend::GObjectPtr<GtkSettings>::retain(gtk_settings_get_default())) {
    m_monitor_changed = linux_backend::SignalConnection(
        m_monitor.get(), "changed",
        G_CALLBACK(+[](GAppInfoMonitor*, gpointer self) { static_cast<CatalogWatch*>(self)->m_catalog->invalidate(); }),
        this);
    if (m_settings) {
        m_theme_changed = linux_backend::SignalConnection(
            m_settings.get(), "notify::gtk-icon-theme-name", G_CALLBACK(+[](GObject*, GParamSpec*, gpointer data) {
                auto* self = static_cast<CatalogWatch*>(data);
                // The renderer learns the new theme before the icons are invalidated; the other
                // way round, an icon requested in between could still be drawn from the old theme.
                self->m_icons->set_theme_name(ThemeIconRenderer::current_theme_name());
                self->m_catalog->invalidate_icons();
            }),
            this);
    }
}

}  // namespace vortixa::linux_app
