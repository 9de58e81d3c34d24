#include "linux/app/page_command_runner.h"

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

GThreadPool* new_pool(int threads) {
    GError* error = nullptr;
    GThreadPool* pool = g_thread_pool_new(&run_task, nullptr, threads, FALSE, &error);
    if (!pool) {
        g_clear_error(&error);
        shell::crash("failed to spawn thread");
    }
    return pool;
}

}  // namespace

CommandRunner::CommandRunner(const commands::CommandRegistry& registry)
    : m_registry(registry), m_async_pool(new_pool(kAsyncThreads)), m_blocking_pool(new_pool(kBlockingThreads)) {}

CommandRunner::~CommandRunner() {
    g_thread_pool_free(m_async_pool, FALSE, TRUE);
    g_thread_pool_free(m_blocking_pool, FALSE, TRUE);
}

void CommandRunner::run(CommandRequest request, std::function<void(CommandAnswer)> answer) {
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
    GThreadPool* pool = prepared->thread == commands::ThreadClass::Async ? m_async_pool : m_blocking_pool;
    g_thread_pool_push(pool, job, nullptr);
}

void CommandRunner::run_in_background(std::function<void()> job) {
    g_thread_pool_push(m_blocking_pool, new std::function<void()>(std::move(job)), nullptr);
}

}  // namespace vortixa::linux_app
