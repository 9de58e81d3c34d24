#include "screen_corners/screen_corners_service.h"

#include "common/main_thread.h"

#include <algorithm>
#include <utility>

namespace vortixa::screen_corners {
namespace {

struct BuiltSet {
    std::vector<DisplayInfo> displays;
    std::vector<CornerWindowId> windows;
};

/// The displays the corners are drawn for. Main thread.
Result<std::vector<DisplayInfo>> read_displays(DisplayQuery& query) {
    auto displays = query.displays();
    if (!displays || displays->empty())
        return make_error(kNoDisplaysMessage);
    return std::move(*displays);
}

/// Whether corners built for `built` still fit `now`: a display's name or primary flag changes no corner.
bool same_corners(const std::vector<DisplayInfo>& built, const std::vector<DisplayInfo>& now) {
    return std::equal(
        built.begin(), built.end(), now.begin(), now.end(),
        [](const DisplayInfo& a, const DisplayInfo& b) { return a.frame == b.frame && a.scale == b.scale; });
}

}  // namespace

ScreenCornersService::ScreenCornersService(std::shared_ptr<MainThread> main_thread,
                                           std::shared_ptr<CornerWindowSystem> windows, DisplayQuery& displays)
    : m_main_thread(std::move(main_thread)), m_system(std::move(windows)), m_query(&displays) {}

Result<void> ScreenCornersService::apply(bool enabled, double radius) {
    radius = clamp_radius(radius);
    if (enabled && radius != 0.0) {
        auto build = [system = m_system, query = m_query, radius]() -> Result<BuiltSet> {
            BuiltSet set{VORTIXA_TRY(read_displays(*query)), {}};
            for (unsigned index = 0; index < set.displays.size(); ++index) {
                auto window = system->create_corner_window(set.displays[index], index, radius);
                if (!window) {
                    // A half-built set never reaches the screen for good: the old windows stay instead.
                    system->close_windows(set.windows);
                    return window.release_error();
                }
                set.windows.push_back(*window);
            }
            return set;
        };
        auto built = VORTIXA_TRY(run_on_main<BuiltSet>(*m_main_thread, std::move(build)));
        auto previous = std::exchange(m_windows, std::move(built.windows));
        m_displays = std::move(built.displays);
        m_enabled = true;
        m_radius = radius;
        return close(previous);
    }

    auto previous = std::exchange(m_windows, {});
    if (auto closed = close(previous); !closed) {
        // The windows are still on screen; keep owning them so that a later change can remove them.
        m_windows = std::move(previous);
        return closed;
    }
    m_displays.clear();
    m_enabled = enabled;
    m_radius = radius;
    return {};
}

Result<void> ScreenCornersService::rebuild_if_needed() {
    if (!m_enabled || m_radius == 0.0)
        return {};
    auto displays = VORTIXA_TRY(
        run_on_main<std::vector<DisplayInfo>>(*m_main_thread, [query = m_query] { return read_displays(*query); }));
    if (same_corners(m_displays, displays))
        return {};
    return apply(true, m_radius);
}

Result<void> ScreenCornersService::close(const std::vector<CornerWindowId>& windows) {
    // Skips the blocking trip to the main thread when there is nothing to close, as on the first
    // apply().
    if (windows.empty())
        return {};
    return run_on_main<void>(*m_main_thread, [system = m_system, windows]() -> Result<void> {
        system->close_windows(windows);
        return {};
    });
}

}  // namespace vortixa::screen_corners
