#include "linux/app/page_command_runner.h"

#include "shell/crash_logger.h"

#include <memory>
#include <system_error>

namespace vortixa::linux_app {
namespace {

// One thread: async commands run one at a time in arrival order, as the configuration changes among them must
// (two quick toggles of one gesture are stored, and answered, in the order the page sent them).
constexpr std::size_t kAsyncThreads = 1;
constexpr std::size_t kBlockingThreads = 4;

// Starting threads can throw; that is treated as fatal, since commands could not run without their
// pool.
std::unique_ptr<WorkerPool> new_pool(const char* name, std::size_t threads) {
    try {
        return std::make_unique<WorkerPool>(name, threads);
    } catch (const std::system_error&) {
        shell::crash("failed to spawn thread");
    }
}

}  // namespace

PageCommandRunner::PageCommandRunner(const commands::CommandRegistry& registry)
    : m_registry(registry),
      m_blocking_pool(new_pool("page-blocking", kBlockingThreads)),
      m_async_pool(new_pool("page-async", kAsyncThreads)) {}

void PageCommandRunner::run(CommandRequest request, std::function<void(commands::CommandAnswer)> answer) {
    auto prepared = m_registry.prepare(request.command, request.args);
    if (!prepared) {
        answer(prepared.release_error());
        return;
    }
    if (prepared->thread == commands::ThreadClass::Main) {
        answer(prepared->run());
        return;
    }
    auto& pool = prepared->thread == commands::ThreadClass::Async ? *m_async_pool : *m_blocking_pool;
    pool.post([run = std::move(prepared->run), answer = std::move(answer)] { answer(run()); });
}

void PageCommandRunner::run_in_background(std::function<void()> job) { m_blocking_pool->post(std::move(job)); }

void PageCommandRunner::run_in_order(std::function<void()> job) { m_async_pool->post(std::move(job)); }

}  // namespace vortixa::linux_app
