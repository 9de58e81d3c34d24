#pragma once

#include "common/rect.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vortixa::shell {

/// Where a window was and how large, as the user left it: the frame's top-left corner when the desktop lets a
/// program place its windows (none where only the size can be kept), and the inner size.
struct WindowGeometry {
    std::optional<Point> origin;
    double width = 0.0;
    double height = 0.0;

    friend bool operator==(const WindowGeometry&, const WindowGeometry&) = default;
};

/// {"width", "height"} and, with an origin, {"x", "y"}.
std::string window_geometry_text(const WindowGeometry& geometry);
/// None for anything that is not such a text with finite numbers and a positive size: a damaged file only means the
/// window opens where it would the first time.
std::optional<WindowGeometry> parse_window_geometry(std::string_view text);

/// `saved` fitted to the displays there are now: the size at least `minimum` and at most the largest display; the
/// origin kept only while the window's top edge (where its title bar is) lies on a display for at least 100 points
/// of its width, and moved inside that display when the window would stick out of it. Without displays only the
/// minimum applies.
WindowGeometry fitted_window_geometry(const WindowGeometry& saved, const std::vector<Rect>& displays,
                                      double minimum_width, double minimum_height);

/// The remembered geometry in `file`; none when it is missing or unreadable.
std::optional<WindowGeometry> read_window_geometry(const std::filesystem::path& file);
/// Writes `geometry` to `file` by way of "{file}.tmp", so that a crash never leaves half a file. Failures are left
/// unsaid: the window would only open where it would the first time.
void write_window_geometry(const std::filesystem::path& file, const WindowGeometry& geometry);

}  // namespace vortixa::shell
