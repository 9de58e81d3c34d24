/*
 * Fills in the high-resolution wheel event a frame lacks, checking the vertical and horizontal
 * axes separately through one helper.
 */
#include "linux/evdev/wheel_consistency.h"

#include <linux/input.h>

#include <algorithm>

namespace vortixa::evdev {

namespace {

void complete_axis(Frame& frame, std::uint16_t low, std::uint16_t high) {
    const auto is = [](std::uint16_t code) {
        return [code](const InputEvent& event) { return event.type == EV_REL && event.code == code; };
    };
    if (std::any_of(frame.begin(), frame.end(), is(high)))
        return;
    const auto detents = std::find_if(frame.begin(), frame.end(), is(low));
    if (detents == frame.end())
        return;
    // Only the first detent event counts, and its sign is kept: a value of -2 appends -240 at the
    // end of the frame.
    frame.push_back({EV_REL, high, detents->value * kHiResUnitsPerDetent});
}

}  // namespace

void complete_hi_res_wheel(Frame& frame, WheelResolution resolution) {
    if (resolution.vertical_hi_res)
        complete_axis(frame, REL_WHEEL, REL_WHEEL_HI_RES);
    if (resolution.horizontal_hi_res)
        complete_axis(frame, REL_HWHEEL, REL_HWHEEL_HI_RES);
}

}  // namespace vortixa::evdev
