#pragma once

#include "commands/command_registry.h"
#include "common/worker_pool.h"
#include "linux/app/web_view_host.h"

#include <functional>
#include <memory>

namespace vortixa::linux_app {

/// Runs the pages' commands on their thread class: "main" at once on the main thread (the bridge receives
/// messages there, so main commands run in arrival order), "async" one at a time in arrival order on their own
/// thread (the configuration changes are async), "blocking" on a small worker pool.
/// Argument errors are answered before any body runs. Answers may come from any thread; the bridge posts them
/// back to the main thread.
class PageCommandRunner {
public:
    explicit PageCommandRunner(const commands::CommandRegistry& registry);
    PageCommandRunner(const PageCommandRunner&) = delete;
    PageCommandRunner& operator=(const PageCommandRunner&) = delete;

    /// The bridge's command sink. Main thread.
    void run(CommandRequest request, std::function<void(commands::CommandAnswer)> answer);

    /// Runs `job` on the blocking pool (start-up work that touches the disk).
    void run_in_background(std::function<void()> job);
    /// Runs `job` on the async thread, after everything handed to it before: writes whose last one must win.
    void run_in_order(std::function<void()> job);

private:
    const commands::CommandRegistry& m_registry;
    // Our own pools rather than GLib's: a command handed over through GLib's locks, which ThreadSanitizer cannot
    // see, would show up as a race. Destroyed in reverse order: the async pool drains first, as its jobs may still
    // hand work to the blocking one; destroying a pool waits for the commands already handed to it.
    std::unique_ptr<WorkerPool> m_blocking_pool;
    std::unique_ptr<WorkerPool> m_async_pool;
};

}  // namespace vortixa::linux_app
