/*
 * Checks complete_hi_res_wheel, which changes a frame in place: a wheel detent that came without
 * its high-resolution event gets one at the frame's end, on axes that have high resolution. One
 * detent is 120 units, so -2 becomes -240.
 */
#include "linux/evdev/wheel_consistency.h"

#include <gtest/gtest.h>
#include <linux/input.h>

namespace vortixa::evdev {
namespace {

InputEvent rel(std::uint16_t code, std::int32_t value) { return {EV_REL, code, value}; }

TEST(CompleteHiResWheel, AddsTheHighResolutionOnlyWhereADetentCameWithout) {
    struct Case {
        const char* name;
        // Vertical first, then horizontal. In "vertical only high" both wheels turn, but only
        // REL_WHEEL gets a high-resolution partner.
        WheelResolution resolution;
        Frame in;
        Frame out;
    };
    const Case cases[] = {
        {"detent alone on a high-resolution wheel",
         {true, true},
         {rel(REL_WHEEL, -2)},
         {rel(REL_WHEEL, -2), rel(REL_WHEEL_HI_RES, -240)}},
        {"both already",
         {true, true},
         {rel(REL_WHEEL, 1), rel(REL_WHEEL_HI_RES, 120)},
         {rel(REL_WHEEL, 1), rel(REL_WHEEL_HI_RES, 120)}},
        {"a part of a detent", {true, true}, {rel(REL_WHEEL_HI_RES, 40)}, {rel(REL_WHEEL_HI_RES, 40)}},
        {"horizontal detent",
         {false, true},
         {rel(REL_HWHEEL, 1), rel(REL_X, 3)},
         {rel(REL_HWHEEL, 1), rel(REL_X, 3), rel(REL_HWHEEL_HI_RES, 120)}},
        {"low-resolution wheel", {false, false}, {rel(REL_WHEEL, 1)}, {rel(REL_WHEEL, 1)}},
        {"vertical only high",
         {true, false},
         {rel(REL_HWHEEL, 1), rel(REL_WHEEL, 1)},
         {rel(REL_HWHEEL, 1), rel(REL_WHEEL, 1), rel(REL_WHEEL_HI_RES, 120)}},
        {"no wheel", {true, true}, {rel(REL_X, 1)}, {rel(REL_X, 1)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A copy, as the function writes into the frame it is given.
        Frame frame = c.in;
        complete_hi_res_wheel(frame, c.resolution);
        EXPECT_EQ(frame, c.out);
    }
}

}  // namespace
}  // namespace vortixa::evdev
