#pragma once

#include "commands/command_registry.h"
#include "linux/app/web_view_host.h"

#include <glib.h>

namespace vortixa::linux_app {

/// Runs the pages' commands on their thread class: "main" at once on the main thread (the bridge receives
/// messages there, so main commands run in arrival order), "async" and "blocking" on two small worker pools.
/// Argument errors are answered before any body runs. Answers may come from any thread; the bridge posts them
/// back to the main thread.
class CommandRunner {
public:
    explicit CommandRunner(const commands::CommandRegistry& registry);
    /// Waits for the commands already handed to the pools.
    ~CommandRunner();
    CommandRunner(const CommandRunner&) = delete;
    CommandRunner& operator=(const CommandRunner&) = delete;

    /// The bridge's command sink. Main thread.
    void run(CommandRequest request, std::function<void(CommandAnswer)> answer);

    /// Runs `job` on the blocking pool (start-up work that touches the disk).
    void run_in_background(std::function<void()> job);

private:
    const commands::CommandRegistry& m_registry;
    GThreadPool* m_async_pool;
    GThreadPool* m_blocking_pool;
};

}  // namespace vortixa::linux_app
