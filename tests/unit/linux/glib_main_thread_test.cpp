// The main-thread queue on a real GLib main context (the default one, iterated by the test as the main loop does).
#include "linux/app/glib_main_thread.h"

#include <gtest/gtest.h>

#include <glib.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace vortixa::linux_app {
namespace {

using namespace std::chrono_literals;

// Runs the default main context until `done` holds or `timeout` has passed.
bool iterate_until(const std::function<bool()>& done, std::chrono::milliseconds timeout = 10s) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // The condition is tested between iterations and never during one, so a job count that is
    // passed within a single iteration is not noticed.
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        // FALSE keeps the call from blocking, so the deadline is still checked when no job
        // arrives; the short sleep avoids a busy loop while nothing is ready.
        if (!g_main_context_iteration(nullptr, FALSE))
            std::this_thread::sleep_for(1ms);
    }
    return true;
}

// The jobs carry plain data built on the posting threads; under ThreadSanitizer a hand-off through GLib's own
// locks, which it cannot see, would be reported here.
TEST(GlibMainThread, JobsFromOtherThreadsRunOnTheMainThreadInPostingOrder) {
    constexpr int kPosters = 2;
    constexpr int kJobsEach = 300;
    GlibMainThread main_thread;
    const auto main_id = std::this_thread::get_id();
    // Sized before the threads start. The inner vectors and off_main have no lock, which is
    // correct only because the jobs all run on the main thread.
    std::vector<std::vector<std::string>> seen(kPosters);
    int off_main = 0;
    std::vector<std::thread> posters;
    for (int poster = 0; poster < kPosters; ++poster)
        posters.emplace_back([&, poster] {
            for (int job = 0; job < kJobsEach; ++job) {
                std::string label = std::to_string(job);
                // The label is moved into the job, so the string is built on the posting thread
                // and read on the main one.
                auto post = [&, poster, label = std::move(label)] {
                    seen[poster].push_back(label);
                    off_main += std::this_thread::get_id() != main_id;
                };
                // Some jobs as delayed jobs with no delay: they run after the jobs already queued.
                if (job % 50 == 0)
                    main_thread.post_after(0, std::move(post));
                else
                    main_thread.post(std::move(post));
            }
        });
    // The context is not iterated until both threads are done, so all 600 jobs are waiting when
    // the first one runs.
    for (auto& poster : posters)
        poster.join();
    ASSERT_TRUE(iterate_until([&] { return seen[0].size() + seen[1].size() == kPosters * kJobsEach; }));
    EXPECT_EQ(off_main, 0);
    for (const auto& labels : seen) {
        // Delayed jobs may run later than their neighbours, so they are left out; the rest must
        // rise strictly within one poster. How the two posters interleave is not checked.
        std::vector<std::string> undelayed;
        for (const auto& label : labels)
            if (std::stoi(label) % 50 != 0)
                undelayed.push_back(label);
        for (std::size_t i = 1; i < undelayed.size(); ++i)
            EXPECT_LT(std::stoi(undelayed[i - 1]), std::stoi(undelayed[i]));
    }
}

TEST(GlibMainThread, DelayedJobsRunInOrderOfDueTimeAndNotBeforeIt) {
    GlibMainThread main_thread;
    std::vector<std::string> order;
    // Taken before the job is posted, so the measured wait cannot come out shorter than the delay
    // itself.
    const auto start = std::chrono::steady_clock::now();
    std::chrono::steady_clock::duration late_ran_after{};
    // Posted in the reverse of the expected order, so a queue that ignored due times would give
    // "late" first.
    main_thread.post_after(120, [&] {
        order.push_back("late");
        late_ran_after = std::chrono::steady_clock::now() - start;
    });
    // Joined at once, so the job is in the queue before "now" is posted, and posting from another
    // thread is covered too.
    std::thread([&] { main_thread.post_after(20, [&] { order.push_back("early"); }); }).join();
    main_thread.post([&] { order.push_back("now"); });

    ASSERT_TRUE(iterate_until([&] { return order.size() == 3; }));
    EXPECT_EQ(order, (std::vector<std::string>{"now", "early", "late"}));
    EXPECT_GE(late_ran_after, 120ms);
}

TEST(GlibMainThread, AJobPostedByAJobRunsOnALaterDispatch) {
    GlibMainThread main_thread;
    std::vector<std::string> order;
    main_thread.post([&] {
        order.push_back("first");
        main_thread.post([&] { order.push_back("posted by first"); });
    });
    main_thread.post([&] { order.push_back("second"); });

    // Stopping at exactly 2 is the real check: if the nested job ran in the same iteration as the
    // other two, the size would jump to 3 and this wait would time out.
    ASSERT_TRUE(iterate_until([&] { return order.size() == 2; }));
    EXPECT_EQ(order, (std::vector<std::string>{"first", "second"}));
    ASSERT_TRUE(iterate_until([&] { return order.size() == 3; }));
    EXPECT_EQ(order.back(), "posted by first");
}

TEST(GlibMainThread, CloseDropsWaitingJobsAndRefusesNewOnes) {
    // Each waiting job holds a copy of this pointer, so use_count shows how many jobs are still
    // alive besides the local one.
    auto capture = std::make_shared<int>(0);
    bool ran = false;
    {
        // Lives in an inner block so that the second wait below runs after its destruction, when a
        // source left in the context would still fire.
        GlibMainThread main_thread;
        main_thread.post([&ran, capture] { ran = true; });
        main_thread.post_after(1, [&ran, capture] { ran = true; });
        main_thread.close();
        EXPECT_EQ(capture.use_count(), 1) << "the dropped jobs are destroyed with their captures";
        main_thread.post([&ran, capture] { ran = true; });
        main_thread.post_after(0, [&ran, capture] { ran = true; });
        EXPECT_EQ(capture.use_count(), 1);
        // The condition never holds, so this simply runs the context for 50 ms, well past the 1 ms
        // delay of the job dropped by close.
        iterate_until([] { return false; }, 50ms);
    }
    EXPECT_FALSE(ran);
    iterate_until([] { return false; }, 20ms);
    EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace vortixa::linux_app
