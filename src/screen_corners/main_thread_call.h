#pragma once

#include "common/main_thread.h"
#include "common/result.h"

#include <functional>
#include <future>
#include <memory>

namespace vortixa::screen_corners {

/// The answer of `run_on_main` when the main loop dropped the job without running it (it has ended).
inline constexpr const char* kMainThreadGoneMessage = "The main thread is no longer running";

/// Posts `job` to the main thread and waits for its result. Never call it on the main thread itself: the job
/// would wait behind the caller for ever. A job that the queue drops (the main loop has ended) answers
/// `kMainThreadGoneMessage` instead of leaving the caller waiting.
template <typename T>
Result<T> run_on_main(MainThread& main_thread, std::function<Result<T>()> job) {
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

}  // namespace vortixa::screen_corners
