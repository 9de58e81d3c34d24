#pragma once

#include <functional>

namespace vortixa {

/// The main-thread job queue (FIFO). Any thread may post; a post made on the main thread is queued too, never
/// run at once, so that jobs and events keep their order.
class MainThread {
public:
    virtual ~MainThread() = default;
    virtual void post(std::function<void()> job) = 0;
};

}  // namespace vortixa
