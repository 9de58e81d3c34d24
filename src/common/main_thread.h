#pragma once

#include "common/result.h"

#include <functional>
#include <future>
#include <memory>

namespace vortixa {

/// The main-thread job queue (FIFO). Any thread may post; a post made on the main thread is queued too, never
/// run at once, so that jobs and events keep their order.
class MainThread {
public:
    virtual ~MainThread() = default;
    virtual void post(std::function<void()> job) = 0;
    /// True on the thread that runs the posted jobs. Any thread may ask.
    virtual bool is_current() const = 0;
};

/// The answer of `run_on_main` when the main loop dropped the job without running it (it has ended).
inline constexpr const char* kMainThreadGoneMessage = "The main thread is no longer running";

/// Runs `job` on the main thread and waits for its result: at once when called there, otherwise posted. A job
/// that the queue drops (the main loop has ended) answers `kMainThreadGoneMessage` instead of leaving the caller
/// waiting.
template <typename T>
Result<T> run_on_main(MainThread& main_thread, std::function<Result<T>()> job) {
    if (main_thread.is_current())
        return job();
    // The promise travels inside the job: when the queue destroys the job unrun, the promise breaks.
    auto promise = std::make_shared<std::promise<Result<T>>>();
    auto answer = promise->get_future();
    main_thread.post([promise = std::move(promise), job = std::move(job)]() mutable { promise->set_value(job()); });
    try {
        return answer.get();
    } catch (const std::future_error&) {
        return make_error(ErrorCode::ShuttingDown, kMainThreadGoneMessage);
    }
}

}  // namespace vortixa
