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

TEST(RelativePointer, ALateReportCorrectsTheDriftAndKeepsTheMotionSinceItsTime) {
    std::uint32_t now = 1000;
    RelativePointer pointer([&] { return now; });
    pointer.set_bounds(RelativePointer::Bounds{0, 0, 1280, 800});
    pointer.place({100, 100});
    for (int step = 0; step < 10; ++step) {
        ++now;
        pointer.move(5, 0);  // 105 at 1001 ... 150 at 1010
    }
    // The compositor, which accelerated, had the pointer at (130, 102) with the move of 1004 (followed: 120, 100);
    // the six moves since then stay on top of it.
    pointer.place_at({130, 102}, 1004);
    EXPECT_EQ(pointer.position(), (gesture::GesturePoint{160, 102}));
    // A second late report of a time before that one is read against the corrected positions: no correction twice.
    pointer.place_at({125, 102}, 1003);
    EXPECT_EQ(pointer.position(), (gesture::GesturePoint{160, 102}));
    // A report newer than every move is where the pointer is now; one older than every move is read against the
    // oldest, and clamping still applies.
    pointer.place_at({170, 110}, 2000);
    EXPECT_EQ(pointer.position(), (gesture::GesturePoint{170, 110}));
    pointer.place_at({-400, 110}, 10);
    EXPECT_EQ(pointer.position(), (gesture::GesturePoint{0, 110}));
    // Without any move to read it against, a report places the pointer as it is.
    RelativePointer fresh([&] { return now; });
    fresh.place_at({40, 30}, now);
    EXPECT_EQ(fresh.position(), (gesture::GesturePoint{40, 30}));
}

}  // namespace
}  // namespace vortixa::evdev
