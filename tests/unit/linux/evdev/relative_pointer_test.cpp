#include "linux/evdev/relative_pointer.h"

#include <gtest/gtest.h>

namespace vortixa::evdev {
namespace {

TEST(RelativePointer, FollowsMotionFromTheReportedPositionInsideTheDesktop) {
    RelativePointer pointer;
    pointer.set_bounds(RelativePointer::Bounds{0, 0, 1280, 800});
    // Until the desktop reports one, strokes start from its centre.
    EXPECT_EQ(pointer.position(), (gesture::GesturePoint{640, 400}));
    pointer.place({100, 50});
    pointer.move(30, -20);
    EXPECT_EQ(pointer.position(), (gesture::GesturePoint{130, 30}));
    // The compositor stops the pointer at the edges; so does the followed one, and comes back from there.
    pointer.move(-5000, -5000);
    EXPECT_EQ(pointer.position(), (gesture::GesturePoint{0, 0}));
    pointer.move(10, 10);
    EXPECT_EQ(pointer.position(), (gesture::GesturePoint{10, 10}));
    pointer.move(5000, 5000);
    EXPECT_EQ(pointer.position(), (gesture::GesturePoint{1279, 799}));
    // New bounds (a display unplugged) keep a placed position, clamped into them.
    pointer.set_bounds(RelativePointer::Bounds{0, 0, 800, 600});
    EXPECT_EQ(pointer.position(), (gesture::GesturePoint{799, 599}));
}

}  // namespace
}  // namespace vortixa::evdev
