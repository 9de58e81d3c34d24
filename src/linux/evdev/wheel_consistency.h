#pragma once

#include "linux/evdev/input_frame.h"

namespace vortixa::evdev {

/// Which wheels of a device report in high resolution (120 units a detent) beside the detents.
struct WheelResolution {
    bool vertical_hi_res = false;
    bool horizontal_hi_res = false;

    friend bool operator==(const WheelResolution&, const WheelResolution&) = default;
};

/// Units of REL_WHEEL_HI_RES and REL_HWHEEL_HI_RES in one detent.
inline constexpr int kHiResUnitsPerDetent = 120;

/// Keeps a frame's two resolutions of each wheel in step for a virtual device that announces the high one:
/// libinput takes a device whose first wheel frame has detents but no high-resolution value for one that only
/// pretends to have them, and from then on ignores the high-resolution events. A frame with detents and no
/// high-resolution value gets 120 units a detent added; a frame with only high-resolution values stays as it is
/// (the detents follow once the device's own count reaches a whole one); a wheel without high resolution is left
/// alone.
void complete_hi_res_wheel(Frame& frame, WheelResolution resolution);

}  // namespace vortixa::evdev
