#pragma once

#include "platform/desktop_entry_matching.h"

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vortixa::compositor_focus {

/// Resolves the app ids a compositor reports to desktop entries, the way X11 windows are resolved
/// (`platform::identity_from_app_id`, `platform::match_desktop_entry`). The installed entries are read once and
/// read again on a miss when `reload_after` has passed since the last reading, so an application installed while
/// Vortixa runs is found. Answers are remembered per app id and program. One thread (a source's own).
class AppIdResolver {
public:
    using EntrySource = std::function<std::vector<platform::DesktopEntrySummary>()>;
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    explicit AppIdResolver(EntrySource entries, Clock clock = std::chrono::steady_clock::now,
                           std::chrono::milliseconds reload_after = std::chrono::seconds(5));

    /// The desktop entry of a window with this app id (and owning program, when the compositor says); none when
    /// none matches.
    std::optional<std::string> resolve(const std::string& app_id, const std::optional<std::string>& executable = {});

private:
    EntrySource m_source;
    Clock m_clock;
    std::chrono::milliseconds m_reload_after;
    std::optional<std::chrono::steady_clock::time_point> m_loaded_at;
    std::vector<platform::DesktopEntrySummary> m_entries;
    std::map<std::pair<std::string, std::string>, std::optional<std::string>> m_known;
};

}  // namespace vortixa::compositor_focus
