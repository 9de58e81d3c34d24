/*
 * Maps an app id and optional executable to a desktop entry, remembering hits for good and misses
 * only until the entries are next read.
 */
#include "linux/compositor_focus/app_id_resolver.h"

namespace vortixa::compositor_focus {

AppIdResolver::AppIdResolver(EntrySource entries, Clock clock, std::chrono::milliseconds reload_after)
    : m_source(std::move(entries)), m_clock(std::move(clock)), m_reload_after(reload_after) {}

std::optional<std::string> AppIdResolver::resolve(const std::string& app_id,
                                                  const std::optional<std::string>& executable) {
    if (app_id.empty() && !executable)
        return std::nullopt;
    const auto key = std::make_pair(app_id, executable.value_or(""));
    // Hits return before the clock is read, so they never trigger a reload.
    if (auto known = m_known.find(key); known != m_known.end() && known->second)
        return known->second;
    const auto now = m_clock();
    // With the default of five seconds, a miss repeated 2 s after the reading is answered from
    // memory, while one at exactly 5 s reads the entries again.
    const bool stale = !m_loaded_at || now - *m_loaded_at >= m_reload_after;
    if (auto known = m_known.find(key); known != m_known.end() && !stale)
        return known->second;
    if (stale) {
        m_entries = m_source();
        m_loaded_at = now;
        // Misses may match now; hits stay valid.
        std::erase_if(m_known, [](const auto& item) { return !item.second; });
    }
    auto path = platform::match_desktop_entry(platform::identity_from_app_id(app_id, executable), m_entries);
    m_known[key] = path;
    return path;
}

}  // namespace vortixa::compositor_focus
