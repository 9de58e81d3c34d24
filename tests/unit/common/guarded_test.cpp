/*
 * Exercises a value that can be reached only through its lock and that counts as damaged once a
 * holder leaves by an exception. After that, lock() returns an error and read_or() gives its
 * fallback. The tests separate this from exceptions that merely happen near a lock.
 */
#include "common/guarded.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace vortixa {
namespace {

// The try block encloses the lock, so the exception passes through the holder and destroys it
// while unwinding. That is what damages the guard; the exception itself ends here.
void fail_inside(Guarded<int>& guarded) {
    try {
        auto locked = guarded.lock();
        ASSERT_TRUE(locked);
        **locked = 99;  // half-done work that the failure leaves behind
        throw std::runtime_error("holder failed");
    } catch (const std::runtime_error&) {
    }
}

TEST(Guarded, LockGivesAccessToTheValue) {
    Guarded<std::string> guarded("a");
    {
        // The inner block ends the hold before the value is read again below.
        auto locked = guarded.lock();
        ASSERT_TRUE(locked);
        **locked += "b";
    }
    EXPECT_EQ(guarded.read_or(std::string("fallback"), [](const std::string& v) { return v; }), "ab");
    EXPECT_FALSE(guarded.is_damaged());
}

TEST(Guarded, HolderLeftByExceptionDamagesTheGuardForGood) {
    Guarded<int> guarded(1);
    fail_inside(guarded);

    EXPECT_TRUE(guarded.is_damaged());
    // The second attempt shows that a refused lock does not clear the damage.
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto locked = guarded.lock();
        ASSERT_FALSE(locked);
        EXPECT_EQ(locked.error().message, "poisoned lock: another task failed inside");
    }
    // Background readers fall back instead of seeing the half-changed value.
    EXPECT_EQ(guarded.read_or(7, [](int v) { return v; }), 7);
}

TEST(Guarded, ExceptionCaughtInsideTheCriticalSectionDoesNotDamage) {
    Guarded<int> guarded(1);
    {
        auto locked = guarded.lock();
        ASSERT_TRUE(locked);
        // The exception is caught while the lock is still held, so the holder is later released in
        // the normal way.
        try {
            throw std::runtime_error("handled");
        } catch (const std::runtime_error&) {
        }
    }
    EXPECT_FALSE(guarded.is_damaged());
}

TEST(Guarded, LockTakenWhileAnotherExceptionUnwindsIsNotBlamedForIt) {
    Guarded<int> guarded(1);
    struct LocksDuringUnwinding {
        Guarded<int>& guarded;
        // This destructor runs because of the exception thrown below, so one exception is already
        // in flight when the lock is taken and still is when it is released. Asking only whether
        // any exception is active would wrongly report damage.
        ~LocksDuringUnwinding() {
            auto locked = guarded.lock();
            if (locked)
                **locked = 2;
        }
    };
    try {
        LocksDuringUnwinding helper{guarded};
        throw std::runtime_error("unrelated failure");
    } catch (const std::runtime_error&) {
    }
    EXPECT_FALSE(guarded.is_damaged());
    // The 2 proves that the lock was really obtained during unwinding; otherwise the value would
    // still be 1.
    EXPECT_EQ(guarded.read_or(0, [](int v) { return v; }), 2);
}

}  // namespace
}  // namespace vortixa
