#pragma once

#include "common/rect.h"
#include "common/result.h"

#include <optional>
#include <string>
#include <vector>

namespace vortixa {

/// One display (a monitor, or a part of one the user set up as its own) as the desktop reports it.
struct DisplayInfo {
    Rect frame;            ///< the whole display in desktop logical coordinates (physical pixels divided by `scale`)
    double scale = 1.0;    ///< physical pixels per logical point
    bool primary = false;  ///< the desktop names it its primary display
    /// The desktop's name of the display: an output's connector ("DP-1") or a monitor's name; the same display
    /// keeps it across queries, so a backend can match it to its output. Empty when the desktop gives none.
    std::string name = {};

    friend bool operator==(const DisplayInfo&, const DisplayInfo&) = default;
};

/// The desktop's displays and the pointer, in desktop logical coordinates: the one display query the overlay,
/// the scratchpad, the screen corners and the input backends share. Main thread only. Every call asks again, so a
/// display that disappears simply drops out of the next answer.
class DisplayQuery {
public:
    virtual ~DisplayQuery() = default;
    /// Every display, in the desktop's order; empty when there is none.
    virtual Result<std::vector<DisplayInfo>> displays() = 0;
    /// The pointer location, if it can be read.
    virtual std::optional<Point> pointer_location() = 0;
};

/// The first display whose frame contains `point` (left and top edges inside, right and bottom edges outside); the
/// first display when none contains it; none without displays.
std::optional<Rect> frame_at(const std::vector<DisplayInfo>& displays, Point point);

/// The primary display's frame, else the first display's; none without displays.
std::optional<Rect> primary_frame(const std::vector<DisplayInfo>& displays);

/// The smallest rectangle holding every display's frame; none without displays.
std::optional<Rect> desktop_bounds(const std::vector<DisplayInfo>& displays);

}  // namespace vortixa
