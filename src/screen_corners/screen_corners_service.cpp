#include "screen_corners/screen_corners_service.h"

#include "common/main_thread.h"

#include <utility>

namespace vortixa::screen_corners {
namespace {

struct BuiltSet {
    std::vector<DisplayFrame> displays;
    std::vector<CornerWindowId> windows;
};

}  // namespace

ScreenCornersService::ScreenCornersService(std::shared_ptr<MainThread> main_thread,
                                           std::shared_ptr<CornerWindowSystem> windows)
    : m_main_thread(std::move(main_thread)), m_system(std::move(windows)) {}

Result<void> ScreenCornersService::apply(bool enabled, double radius) {
    radius = clamp_radius(radius);
    if (enabled && radius != 0.0) {
        auto build = [system = m_system, radius]() -> Result<BuiltSet> {
            BuiltSet set{VORTIXA_TRY(system->read_displays()), {}};
            for (const DisplayFrame& display : set.displays) {
                auto window = system->create_corner_window(display, radius);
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
    auto displays = VORTIXA_TRY(run_on_main<std::vector<DisplayFrame>>(
        *m_main_thread, [system = m_system] { return system->read_displays(); }));
    if (displays == m_displays)
        return {};
    return apply(true, m_radius);
}

Result<void> ScreenCornersService::close(const std::vector<CornerWindowId>& windows) {
    if (windows.empty())
        return {};
    return run_on_main<void>(*m_main_thread, [system = m_system, windows]() -> Result<void> {
        system->close_windows(windows);
        return {};
    });
}

}  // namespace vortixa::screen_corners
