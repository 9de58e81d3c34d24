/*
 * Converts a window's position and size to JSON text and back, fits a remembered geometry to the
 * present displays, and keeps the file access for it off the main thread. A background read starts
 * when `WindowGeometryFile` is constructed, and the first `saved()` collects its result. `keep()`
 * passes a write job to the ordered work, or holds the geometry until `write_with()` supplies that
 * work. The members have no lock, so the jobs carry copies of the path and geometry instead of
 * reaching into the object.
 */
#include "shell/window_geometry.h"

#include "common/file_reading.h"
#include "common/json_reading.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <fstream>
#include <system_error>
#include <utility>

namespace vortixa::shell {
namespace {

constexpr double kReachableTitleWidth = 100.0;

// A missing key, a value that is not a number and a non-finite number all give none, so callers
// need a single test.
std::optional<double> finite_number(const json::Json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_number())
        return std::nullopt;
    const double value = found->get<double>();
    return std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

/// How much of the top edge from `left` to `right` at height `top` lies on `display`.
double top_edge_on(const Rect& display, double left, double right, double top) {
    // The bottom edge is exclusive: with displays stacked at y 0 and y 1080, a top of 1080 counts
    // only for the lower one.
    if (top < display.y || top >= display.y + display.height)
        return 0.0;
    // On a display from 0 to 1920, an edge from 1800 to 2600 gives 1920 - 1800 = 120. The
    // difference is negative when the ranges do not meet, hence the floor of zero.
    return std::max(0.0, std::min(right, display.x + display.width) - std::max(left, display.x));
}

}  // namespace

std::string window_geometry_text(const WindowGeometry& geometry) {
    json::Json text = json::Json::object();
    if (geometry.origin) {
        text["x"] = geometry.origin->x;
        text["y"] = geometry.origin->y;
    }
    text["width"] = geometry.width;
    text["height"] = geometry.height;
    return text.dump(2) + "\n";
}

std::optional<WindowGeometry> parse_window_geometry(std::string_view text) {
    auto parsed = json::parse_strict(text);
    if (!parsed || !parsed->is_object())
        return std::nullopt;
    const auto width = finite_number(*parsed, "width");
    const auto height = finite_number(*parsed, "height");
    if (!width || !height || *width <= 0 || *height <= 0)
        return std::nullopt;
    WindowGeometry geometry{std::nullopt, *width, *height};
    const auto x = finite_number(*parsed, "x");
    const auto y = finite_number(*parsed, "y");
    // A single coordinate is no position: it is dropped and the size is still used.
    if (x && y)
        geometry.origin = Point{*x, *y};
    return geometry;
}

WindowGeometry fitted_window_geometry(const WindowGeometry& saved, const std::vector<Rect>& displays,
                                      double minimum_width, double minimum_height) {
    WindowGeometry fitted = saved;
    double widest = 0.0;
    double tallest = 0.0;
    for (const auto& display : displays) {
        widest = std::max(widest, display.width);
        tallest = std::max(tallest, display.height);
    }
    // Widest and tallest may come from different displays: 1920x1080 beside 1080x1920 allows
    // 1920x1920. The minimum is applied last, so it wins over a smaller display.
    fitted.width = std::max(minimum_width, displays.empty() ? saved.width : std::min(saved.width, widest));
    fitted.height = std::max(minimum_height, displays.empty() ? saved.height : std::min(saved.height, tallest));
    if (!fitted.origin || displays.empty())
        return fitted;
    const Point origin = *fitted.origin;
    const Rect* home = nullptr;
    double best = 0.0;
    for (const auto& display : displays) {
        const double on = top_edge_on(display, origin.x, origin.x + fitted.width, origin.y);
        if (on > best) {
            best = on;
            home = &display;
        }
    }
    // The overlap is judged per display, not summed: 60 points on each of two displays lose the
    // origin. A window narrower than the limit needs its whole width on one display.
    if (!home || best < std::min(kReachableTitleWidth, fitted.width)) {
        fitted.origin.reset();
        return fitted;
    }
    // Inside the display it is on, as far as it fits there.
    const double x = std::clamp(origin.x, home->x, std::max(home->x, home->x + home->width - fitted.width));
    // The inner maximum keeps the upper bound from dropping below the lower one, which
    // `std::clamp` requires. A window 1200 high on a display 1080 high at y 0 gets the bounds 0
    // and 0, so its top stays visible.
    const double y = std::clamp(origin.y, home->y, std::max(home->y, home->y + home->height - fitted.height));
    fitted.origin = Point{x, y};
    return fitted;
}

std::optional<WindowGeometry> read_window_geometry(const std::filesystem::path& file) {
    const auto text = read_file_text(file);
    if (!text)
        return std::nullopt;
    return parse_window_geometry(*text);
}

void write_window_geometry(const std::filesystem::path& file, const WindowGeometry& geometry) {
    std::filesystem::path temporary = file;
    temporary += ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << window_geometry_text(geometry);
        // A write error must show before the rename, or an incomplete text would replace the
        // previous file. Leaving the block closes the stream first.
        if (!out.flush())
            return;
    }
    std::error_code error;
    std::filesystem::rename(temporary, file, error);
}

WindowGeometryFile::WindowGeometryFile(std::filesystem::path file, std::shared_ptr<const MainThread> main_thread)
    : m_file(std::move(file)), m_main_thread(std::move(main_thread)) {
    try {
        // The future from `std::async` waits in its destructor, so destroying this object can
        // block until the read has ended.
        m_reading = std::async(std::launch::async, [file = m_file] { return read_window_geometry(file); });
    } catch (const std::system_error&) {
        // No thread to spare: read here, at start-up, before the main loop runs (as the configuration is).
        std::promise<std::optional<WindowGeometry>> read;
        read.set_value(read_window_geometry(m_file));
        m_reading = read.get_future();
    }
}

std::optional<WindowGeometry> WindowGeometryFile::saved() {
    // `get()` empties the future, so later calls answer from `m_saved`, which `keep()` does not
    // change.
    if (m_reading.valid())
        m_saved = m_reading.get();
    return m_saved;
}

void WindowGeometryFile::keep(const WindowGeometry& geometry) {
    if (m_work)
        hand_over(geometry);
    else
        m_waiting = geometry;
}

void WindowGeometryFile::write_with(OrderedWork work) {
    m_work = std::move(work);
    // The exchange clears the waiting geometry, so that a later `write_with()` cannot write it
    // again over a newer one.
    if (m_work && m_waiting)
        hand_over(*std::exchange(m_waiting, std::nullopt));
}

void WindowGeometryFile::hand_over(const WindowGeometry& geometry) {
    m_work([file = m_file, geometry, main_thread = m_main_thread] {
        assert(!main_thread->is_current() && "the window geometry was written on the main thread");
        (void)main_thread;
        write_window_geometry(file, geometry);
    });
}

}  // namespace vortixa::shell
