#pragma once

#include "commands/command_registry.h"
#include "linux/app/web_view_host.h"

#include <glib.h>

#include <functional>
#include <memory>

namespace vortixa::linux_app {

/// Runs the pages' commands on their thread class: "main" at once on the main thread (the bridge receives
/// messages there, so main commands run in arrival order), "async" and "blocking" on two small worker pools.
/// Argument errors are answered before any body runs. Answers may come from any thread; the bridge posts them
/// back to the main thread.
class PageCommandRunner {
public:
    struct ThreadPoolFree {
        void operator()(GThreadPool* pool) const;
    };
    /// A GLib thread pool; freeing it waits for the commands already handed to it.
    using ThreadPool = std::unique_ptr<GThreadPool, ThreadPoolFree>;

    explicit PageCommandRunner(const commands::CommandRegistry& registry);
    PageCommandRunner(const PageCommandRunner&) = delete;
    PageCommandRunner& operator=(const PageCommandRunner&) = delete;

    /// The bridge's command sink. Main thread.
    void run(CommandRequest request, std::function<void(CommandAnswer)> answer);

    /// Runs `job` on the blocking pool (start-up work that touches the disk).
    void run_in_background(std::function<void()> job);

private:
    const commands::CommandRegistry& m_registry;
    // Destroyed in reverse order: the async pool drains first, as its jobs may still hand work to the blocking one.
    ThreadPool m_blocking_pool;
    ThreadPool m_async_pool;
};

}  // namespace vortixa::linux_app
