/*
 * Polls a condition on the calling thread, sleeping between checks.
 */
#include "harness/run_until.h"

#include <thread>

namespace vortixa::integration {

bool run_until(const std::function<bool()>& predicate, std::chrono::milliseconds timeout,
               std::chrono::milliseconds interval) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        if (predicate())
            return true;
        // The last check catches a change since the one above, so even a zero timeout tests the
        // predicate at least once.
        if (std::chrono::steady_clock::now() >= deadline)
            return predicate();
        std::this_thread::sleep_for(interval);
    }
}

void pace(std::chrono::microseconds duration) { std::this_thread::sleep_for(duration); }

}  // namespace vortixa::integration
