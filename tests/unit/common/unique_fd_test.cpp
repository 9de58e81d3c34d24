/*
 * Uses real descriptors on /dev/null to check that the owner closes exactly what it holds when it
 * is replaced, reset or destroyed.
 */
#include "common/unique_fd.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace vortixa {
namespace {

// The kernel reuses the numbers of closed descriptors, so ask before anything else is opened.
bool is_open(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

int open_null() { return ::open("/dev/null", O_RDONLY | O_CLOEXEC); }

TEST(UniqueFd, ClosesWhatItHeldWhenReplacedAndNothingElse) {
    const int first = open_null();
    const int second = open_null();
    {
        // The inner scope runs both destructors, so the check after it sees second closed.
        UniqueFd held(first);
        UniqueFd other(second);
        held = std::move(other);
        EXPECT_FALSE(is_open(first)) << "move-assignment closes the descriptor it replaces";
        EXPECT_EQ(held.get(), second);
        EXPECT_FALSE(other.valid());
    }
    EXPECT_FALSE(is_open(second));
}

TEST(UniqueFd, ResetAndReleaseHandOverOwnership) {
    const int first = open_null();
    const int second = open_null();
    UniqueFd held(first);
    held.reset(second);
    EXPECT_FALSE(is_open(first));
    const int released = held.release();
    EXPECT_EQ(released, second);
    EXPECT_FALSE(held.valid());
    // Resetting an empty owner must not touch the descriptor it gave away.
    held.reset();
    EXPECT_TRUE(is_open(second)) << "a released descriptor is the caller's";
    ::close(released);
}

}  // namespace
}  // namespace vortixa
