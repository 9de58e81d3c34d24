#pragma once

#include "common/main_thread.h"
#include "common/rect.h"

#include <filesystem>
#include <functional>
#include <future>
#include <memory>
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

/// Hands a job to the program's ordered slow-work thread (the one configuration saves run on): jobs run one at a
/// time, in the order they were handed over.
using OrderedWork = std::function<void(std::function<void()>)>;

/// A window's geometry kept in `file` across runs without the main thread waiting for the disk: the file is read
/// once, on a thread of its own started with this object, and every change is written on the ordered slow-work
/// thread, so the last change is the one on disk. A change kept before that thread exists waits for it. In debug
/// builds a write on `main_thread` stops the program. Used from the main thread only.
class WindowGeometryFile {
public:
    WindowGeometryFile(std::filesystem::path file, std::shared_ptr<const MainThread> main_thread);
    WindowGeometryFile(const WindowGeometryFile&) = delete;
    WindowGeometryFile& operator=(const WindowGeometryFile&) = delete;

    /// What the file held when this object was made; the first call waits for the read if it is still running.
    std::optional<WindowGeometry> saved();
    /// Writes `geometry`, on the ordered work once there is one.
    void keep(const WindowGeometry& geometry);
    /// Changes are written through `work` from now on; one kept before is handed to it at once. Empty stops the
    /// writing (the work is going away): later changes wait for another.
    void write_with(OrderedWork work);

private:
    void hand_over(const WindowGeometry& geometry);

    std::filesystem::path m_file;
    std::shared_ptr<const MainThread> m_main_thread;
    std::future<std::optional<WindowGeometry>> m_reading;
    std::optional<WindowGeometry> m_saved;
    OrderedWork m_work;
    std::optional<WindowGeometry> m_waiting;
};

}  // namespace vortixa::shell
