#include "common/display.h"

#include <gtest/gtest.h>

namespace vortixa {
namespace {

constexpr Rect kLeft{0, 0, 1280, 800};
constexpr Rect kRight{1280, 0, 1024, 768};

TEST(DisplayFrames, PicksTheDisplayContainingThePointElseTheFirst) {
    const std::vector<DisplayInfo> displays{{kLeft}, {kRight}};
    struct Case {
        Point point;
        Rect expected;
    };
    const Case cases[] = {
        {{10, 10}, kLeft},    {{1279.9, 799.9}, kLeft}, {{1280, 0}, kRight},  // a left edge belongs to the display
        {{2304, 10}, kLeft},   // the right edge does not: outside every display
        {{1300, 768}, kLeft},  // nor the bottom edge
        {{-5, -5}, kLeft},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.point.x << "," << c.point.y);
        EXPECT_EQ(frame_at(displays, c.point), c.expected);
    }
    EXPECT_EQ(frame_at({}, {1, 1}), std::nullopt);
}

TEST(DisplayFrames, PrimaryElseFirst) {
    std::vector<DisplayInfo> displays{{kLeft}, {kRight, 1.0, true, "DP-2"}};
    EXPECT_EQ(primary_frame(displays), kRight);
    displays[1].primary = false;
    EXPECT_EQ(primary_frame(displays), kLeft);
    EXPECT_EQ(primary_frame({}), std::nullopt);
}

TEST(DisplayFrames, DesktopBoundsHoldEveryDisplay) {
    // A second display above and to the left of the first, of another height: the bounds are not any one frame.
    const std::vector<DisplayInfo> displays{{kLeft}, {{-1024, -300, 1024, 768}}};
    EXPECT_EQ(desktop_bounds(displays), (Rect{-1024, -300, 2304, 1100}));
    EXPECT_EQ(desktop_bounds({{kRight}}), kRight);
    EXPECT_EQ(desktop_bounds({}), std::nullopt);
}

}  // namespace
}  // namespace vortixa
