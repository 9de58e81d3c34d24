/*
 * Takes an EscapeHold through two rounds, one ended by a press and one by a release, and checks
 * which function runs and when the change descriptor becomes readable.
 */
#include "linux/escape_hold.h"

#include <gtest/gtest.h>

#include <poll.h>

namespace vortixa::linux_backend {
namespace {

bool changed(const EscapeHold& hold) {
    pollfd descriptor{hold.change_fd(), POLLIN, 0};
    // A timeout of 0 makes poll() answer at once. Clearing afterwards means the next call reports
    // only changes made since this one.
    const bool ready = ::poll(&descriptor, 1, 0) > 0;
    hold.clear_change();
    return ready;
}

TEST(EscapeHold, OnePressWhileTakenLeavesTheModeAndGivesTheKeyBack) {
    EscapeHold hold;
    int runs = 0;
    EXPECT_FALSE(hold.pressed()) << "not taken: the key is the focused window's";
    hold.take([&] { ++runs; });
    EXPECT_TRUE(hold.taken());
    EXPECT_TRUE(changed(hold)) << "the input thread wakes to grab the key";
    hold.take([&] { runs += 10; });  // a later stroke of the same mode only replaces the function
    EXPECT_FALSE(changed(hold));
    EXPECT_TRUE(hold.pressed());
    // Exactly 10: the second function ran once and the first, which would have added 1, not at
    // all.
    EXPECT_EQ(runs, 10);
    EXPECT_FALSE(hold.taken());
    EXPECT_TRUE(changed(hold)) << "and wakes to let it go";
    EXPECT_FALSE(hold.pressed()) << "the key's repeats are not the mode's";
    EXPECT_EQ(runs, 10);

    hold.take([&] { ++runs; });
    hold.release();
    EXPECT_FALSE(hold.taken());
    EXPECT_FALSE(hold.pressed()) << "nothing runs after a release";
    EXPECT_EQ(runs, 10);
}

}  // namespace
}  // namespace vortixa::linux_backend
