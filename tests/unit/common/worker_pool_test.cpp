/*
 * Checks that a pool runs each posted job once, on its own threads, and finishes them all before
 * its destructor returns. Both tests put the pool in an inner block and read the results after it,
 * so the end of that block is the only wait for the jobs. What the jobs write to is declared
 * outside and outlives the pool.
 */
#include "common/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace vortixa {
namespace {

// Jobs carry plain (non-atomic) data from the posting threads; under ThreadSanitizer a hand-off it cannot see would
// be reported here.
TEST(WorkerPool, RunsEveryPostedJobOnItsOwnThreadsBeforeItIsDestroyed) {
    constexpr int kPosters = 3;
    constexpr int kJobsEach = 200;
    std::mutex mutex;
    std::vector<std::string> seen;
    std::set<std::thread::id> runners;
    {
        WorkerPool pool("test-pool", 2);
        std::vector<std::thread> posters;
        for (int poster = 0; poster < kPosters; ++poster)
            posters.emplace_back([&, poster] {
                for (int job = 0; job < kJobsEach; ++job) {
                    // Labels such as "2:199" are unique, so a job run twice would show as a
                    // repeated text.
                    std::string label = std::to_string(poster) + ":" + std::to_string(job);
                    pool.post([&, label = std::move(label)] {
                        std::lock_guard lock(mutex);
                        seen.push_back(label);
                        runners.insert(std::this_thread::get_id());
                    });
                }
            });
        // The posters are joined while the pool still exists, so none of them can post to a
        // destroyed pool.
        for (auto& poster : posters)
            poster.join();
    }
    // 3 posters with 200 jobs each make 600. The total reveals lost jobs, and the distinct count
    // below reveals repeated ones.
    EXPECT_EQ(seen.size(), std::size_t{kPosters * kJobsEach});
    EXPECT_EQ(std::set<std::string>(seen.begin(), seen.end()).size(), seen.size());
    // One thread may happen to take all the jobs, so two is an upper limit and not an exact count.
    EXPECT_LE(runners.size(), 2u);
    EXPECT_FALSE(runners.contains(std::this_thread::get_id()));
}

TEST(WorkerPool, RunsAsManyJobsAtOnceAsItHasThreads) {
    std::mutex mutex;
    std::condition_variable changed;
    int running = 0;
    std::atomic<int> met_the_other{0};
    {
        WorkerPool pool("test-pool", 2);
        for (int job = 0; job < 2; ++job)
            pool.post([&] {
                // Waiting releases the mutex, which lets the other job enter and raise the count.
                // The count never falls, so whichever job wakes late still finds it at 2.
                std::unique_lock lock(mutex);
                ++running;
                changed.notify_all();
                // Each job waits for the other: with fewer threads than jobs this would time out.
                if (changed.wait_for(lock, std::chrono::seconds(10), [&] { return running == 2; }))
                    ++met_the_other;
            });
    }
    EXPECT_EQ(met_the_other.load(), 2);
}

}  // namespace
}  // namespace vortixa
