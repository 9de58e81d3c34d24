#pragma once

#include "common/blocking_queue.h"

#include <cstddef>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace vortixa {

/// A fixed number of worker threads running jobs from one queue, in the order they were posted (several at a
/// time). Destruction runs the jobs already posted, then joins the threads; a job posted after that began is
/// dropped. Any thread may post.
class WorkerPool {
public:
    /// Starts `threads` threads named `name` (cut to the system's limit). Throws std::system_error when one cannot
    /// start, after joining those already running.
    WorkerPool(std::string name, std::size_t threads);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    void post(std::function<void()> job);

private:
    void stop();

    const std::string m_name;
    BlockingQueue<std::function<void()>> m_jobs;
    std::vector<std::thread> m_threads;
};

}  // namespace vortixa
