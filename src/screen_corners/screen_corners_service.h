#pragma once

#include "common/display.h"
#include "common/main_thread.h"
#include "common/result.h"
#include "screen_corners/corner_geometry.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace vortixa::screen_corners {

/// Names the corner windows of one display: an opaque handle the backend hands out and maps to what it made.
enum class CornerWindowId : std::uint64_t {};

/// The windows that paint the display corners. Main thread only.
class CornerWindowSystem {
public:
    virtual ~CornerWindowSystem() = default;
    /// Creates and shows the painted corners of `display`, the display at `index` in the display list, for `radius`
    /// (clamped, above 0), kept above normal windows and letting every click through. Errors: "Could not create
    /// overlay for display {index}" or "Could not create corner mask for display {index}"; nothing of the display
    /// stays on screen then.
    virtual Result<CornerWindowId> create_corner_window(const DisplayInfo& display, unsigned index, double radius) = 0;
    /// Removes the windows from the screen and forgets them.
    virtual void close_windows(const std::vector<CornerWindowId>& windows) = 0;
};

inline constexpr const char* kNoDisplaysMessage = "No displays are available";

/// The screen-corner tool's state: which corner windows are on screen, for which displays and radius. Decides on
/// the calling thread and hands every window operation to the main thread, waiting for its result, so it must
/// never be called on the main thread. Not thread-safe: the application state keeps it behind a lock, held for a
/// whole `apply` or `rebuild_if_needed` (the main-thread jobs never take that lock).
class ScreenCornersService {
public:
    /// `displays` is asked on the main thread only and must outlive the service.
    ScreenCornersService(std::shared_ptr<MainThread> main_thread, std::shared_ptr<CornerWindowSystem> windows,
                         DisplayQuery& displays);
    ScreenCornersService(ScreenCornersService&&) = default;
    ScreenCornersService& operator=(ScreenCornersService&&) = default;

    /// Shows the corners of every display for `radius` (clamped first), or removes them when `enabled` is false or
    /// the radius is 0; `kNoDisplaysMessage` when the display query fails or finds none. New windows are on screen
    /// before the old ones go. On failure nothing changes: the windows on screen and the service's state stay as they
    /// were.
    Result<void> apply(bool enabled, double radius);

    /// Rebuilds the windows when the displays' frames or scale factors differ from those they were built for;
    /// nothing while the tool is off or its radius is 0.
    Result<void> rebuild_if_needed();

    bool enabled() const { return m_enabled; }
    double radius() const { return m_radius; }
    const std::vector<DisplayInfo>& displays() const { return m_displays; }
    std::size_t window_count() const { return m_windows.size(); }

private:
    Result<void> close(const std::vector<CornerWindowId>& windows);

    std::shared_ptr<MainThread> m_main_thread;
    std::shared_ptr<CornerWindowSystem> m_system;
    DisplayQuery* m_query;
    std::vector<CornerWindowId> m_windows;
    std::vector<DisplayInfo> m_displays;
    double m_radius = 0.0;
    bool m_enabled = false;
};

}  // namespace vortixa::screen_corners
