/*
 * Walks GIO's application list and turns the desktop entries in it into summaries, resolving the
 * program of an entry to a real file along the way. An entry without a file name or an id is
 * dropped, while a missing window class or program just leaves that field empty.
 */
#include "linux/desktop_entry_summaries.h"

#include "linux/gobject_ptr.h"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include <filesystem>
#include <memory>
#include <string>

namespace vortixa::linux_backend {
namespace {

std::string canonical_program(const char* program) {
    if (!program || !*program)
        return {};
    std::unique_ptr<gchar, GFreeDeleter> found(g_find_program_in_path(program));
    if (!found)
        return {};
    std::error_code error;
    auto canonical = std::filesystem::canonical(found.get(), error);
    // Following links lets two names of one binary compare equal. If resolving fails, the path
    // found through PATH still serves.
    return error ? std::string(found.get()) : canonical.string();
}

}  // namespace

std::vector<platform::DesktopEntrySummary> installed_desktop_entries() {
    std::vector<platform::DesktopEntrySummary> entries;
    GList* all = g_app_info_get_all();
    for (GList* item = all; item; item = item->next) {
        if (!G_IS_DESKTOP_APP_INFO(item->data))
            continue;
        auto* info = G_DESKTOP_APP_INFO(item->data);
        const char* path = g_desktop_app_info_get_filename(info);
        const char* id = g_app_info_get_id(G_APP_INFO(info));
        if (!path || !id)
            continue;
        const char* wm_class = g_desktop_app_info_get_startup_wm_class(info);
        entries.push_back(
            {path, id, wm_class ? wm_class : "", canonical_program(g_app_info_get_executable(G_APP_INFO(info)))});
    }
    // Drops the list and its references together; `path`, `id` and `wm_class` point into those
    // objects, so this has to follow the loop.
    g_list_free_full(all, g_object_unref);
    return entries;
}

}  // namespace vortixa::linux_backend
