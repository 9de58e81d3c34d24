#include "linux/app/page_command_runner.h"

#include "linux/gobject_ptr.h"

#include "shell/crash_logger.h"

#include <memory>

namespace vortixa::linux_app {
namespace {

constexpr int kAsyncThreads = 2;
constexpr int kBlockingThreads = 4;

CommandAnswer to_answer(Result<json::Json> result) {
    if (result)
        return CommandAnswer{true, std::move(result).value(), {}};
    return CommandAnswer{false, nullptr, result.error().message};
}

void run_task(gpointer task, gpointer) {
    std::unique_ptr<std::function<void()>> job(static_cast<std::function<void()>*>(task));
    (*job)();
}

PageCommandRunner::ThreadPool new_pool(int threads) {
    linux_backend::GErrorSlot error;
    PageCommandRunner::ThreadPool pool(g_thread_pool_new(&run_task, nullptr, threads, FALSE, error.out()));
    if (!pool)
        shell::crash("failed to spawn thread");
    return pool;
}

}  // namespace

PageCommandRunner::PageCommandRunner(const commands::CommandRegistry& registry)
    : m_registry(registry), m_blocking_pool(new_pool(kBlockingThreads)), m_async_pool(new_pool(kAsyncThreads)) {}

void PageCommandRunner::ThreadPoolFree::operator()(GThreadPool* pool) const {
    // Waits for the jobs already queued, so no answer outlives the runner.
    g_thread_pool_free(pool, FALSE, TRUE);
}

void PageCommandRunner::run(CommandRequest request, std::function<void(CommandAnswer)> answer) {
    auto prepared = m_registry.prepare(request.command, request.args);
    if (!prepared) {
        answer(CommandAnswer{false, nullptr, prepared.error().message});
        return;
    }
    if (prepared->thread == commands::ThreadClass::Main) {
        answer(to_answer(prepared->run()));
        return;
    }
    auto* job = new std::function<void()>(
        [run = std::move(prepared->run), answer = std::move(answer)] { answer(to_answer(run())); });
    GThreadPool* pool = prepared->thread == commands::ThreadClass::Async ? m_async_pool.get() : m_blocking_pool.get();
    g_thread_pool_push(pool, job, nullptr);
}

void PageCommandRunner::run_in_background(std::function<void()> job) {
    g_thread_pool_push(m_blocking_pool.get(), new std::function<void()>(std::move(job)), nullptr);
}

}  // namespace vortixa::linux_app
