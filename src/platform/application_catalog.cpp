/*
 * Serves the application list and single icons from a cache and falls back to the desktop entries
 * on a miss. The slow reads run without the cache lock; each notes a generation number first and
 * stores its result only if the number is unchanged afterwards. Invalidating clears the cache and
 * raises the number, which is how a read under way learns that it is outdated.
 */
#include "platform/application_catalog.h"

#include <utility>

namespace vortixa::platform {

ApplicationCatalog::ApplicationCatalog(std::shared_ptr<DesktopEntries> entries) : m_entries(std::move(entries)) {}

std::vector<InstalledApplication> ApplicationCatalog::with_cached_icons(
    std::vector<InstalledApplication> applications) const {
    std::lock_guard lock(m_mutex);
    for (auto& application : applications) {
        // A cached "no icon" is assigned like any other value, so such an application simply stays
        // without one.
        if (auto found = m_cache.icons.find(application.path); found != m_cache.icons.end())
            application.icon_data_url = found->second;
    }
    return applications;
}

std::vector<InstalledApplication> ApplicationCatalog::list() {
    auto cached = [this]() -> std::optional<std::vector<InstalledApplication>> {
        std::lock_guard lock(m_mutex);
        return m_cache.applications;
    };
    if (auto applications = cached())
        return with_cached_icons(std::move(*applications));

    std::lock_guard reading(m_read_mutex);
    // Another caller may have read the entries while this one waited.
    if (auto applications = cached())
        return with_cached_icons(std::move(*applications));
    std::uint64_t generation = 0;
    {
        std::lock_guard lock(m_mutex);
        // Noted before the read begins. If it is 4 here and an invalidation makes it 5 meanwhile,
        // the caller still gets this list but it is not stored.
        generation = m_cache.generation;
    }
    auto entries = m_entries->read_applications();
    sort_catalog(entries);
    std::vector<InstalledApplication> applications;
    applications.reserve(entries.size());
    for (auto& entry : entries) {
        // Keeps icons out of the stored list, so clearing the icon map is enough to forget them.
        entry.application.icon_data_url.reset();
        applications.push_back(std::move(entry.application));
    }
    {
        std::lock_guard lock(m_mutex);
        // A change announced during the read may not be in it: keep nothing, so the next call reads again.
        if (m_cache.generation == generation)
            m_cache.applications = applications;
    }
    return with_cached_icons(std::move(applications));
}

std::optional<std::string> ApplicationCatalog::icon_data_url(const std::string& path) {
    std::uint64_t generation = 0;
    {
        std::lock_guard lock(m_mutex);
        if (auto found = m_cache.icons.find(path); found != m_cache.icons.end())
            return found->second;
        generation = m_cache.icon_generation;
    }
    // Rendered without a lock, so two callers missing the same path may both render it; the later
    // one to finish overwrites the entry.
    auto icon = m_entries->icon_data_url(path);
    std::lock_guard lock(m_mutex);
    if (m_cache.icon_generation == generation)
        m_cache.icons.insert_or_assign(path, icon);
    return icon;
}

void ApplicationCatalog::invalidate() {
    std::lock_guard lock(m_mutex);
    m_cache.applications.reset();
    ++m_cache.generation;
    m_cache.icons.clear();
    // Raised as well as the list's number, since an icon being rendered now checks only this one.
    ++m_cache.icon_generation;
}

void ApplicationCatalog::invalidate_icons() {
    std::lock_guard lock(m_mutex);
    m_cache.icons.clear();
    ++m_cache.icon_generation;
}

}  // namespace vortixa::platform
