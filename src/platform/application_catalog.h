#pragma once

#include "platform/installed_application.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace vortixa::platform {

/// What the desktop tells about its installed applications. Both calls are slow (they read files) and may run on
/// any thread but the main thread, also at the same time.
class DesktopEntries {
public:
    virtual ~DesktopEntries() = default;
    /// Every application the desktop would show, in any order, without icons. Entries that cannot be read are
    /// left out.
    virtual std::vector<CatalogEntry> read_applications() = 0;
    /// The icon of the application whose desktop entry is `path`, or of any other file or folder, as a PNG data URL
    /// of the catalogue's icon size; none when it has no icon or the icon cannot be rendered.
    virtual std::optional<std::string> icon_data_url(const std::string& path) = 0;
};

/// The installed applications and their icons, read once and kept until the desktop says they changed. Reading
/// runs on the calling thread outside the catalogue's lock, so `invalidate` never waits for it; callers are the
/// blocking worker pool, never the main thread.
class ApplicationCatalog {
public:
    explicit ApplicationCatalog(std::shared_ptr<DesktopEntries> entries);

    /// The applications in the catalogue's order (`sort_catalog`). The first call after a change reads the entries;
    /// callers that arrive meanwhile wait for that read instead of starting their own. An entry carries its icon
    /// when the icon has already been rendered (`icon_data_url`), else none: rendering every icon would make the
    /// list many times slower, so the pages ask for the icons they show.
    std::vector<InstalledApplication> list();

    /// The icon for `path` (see DesktopEntries::icon_data_url), rendered once and then kept, none included.
    std::optional<std::string> icon_data_url(const std::string& path);

    /// Forgets the list and the icons: entries were installed, changed or removed. Any thread; never waits for
    /// a read in progress (whose result is then not kept).
    void invalidate();
    /// Forgets the icons only: the icon theme changed.
    void invalidate_icons();

private:
    struct Cache {
        std::optional<std::vector<InstalledApplication>> applications;
        std::uint64_t generation = 0;
        std::map<std::string, std::optional<std::string>, std::less<>> icons;
        std::uint64_t icon_generation = 0;
    };

    std::vector<InstalledApplication> with_cached_icons(std::vector<InstalledApplication> applications) const;

    std::shared_ptr<DesktopEntries> m_entries;
    std::mutex m_read_mutex;  // one read of the entries at a time; taken before m_mutex, never while holding it
    mutable std::mutex m_mutex;
    Cache m_cache;
};

}  // namespace vortixa::platform
