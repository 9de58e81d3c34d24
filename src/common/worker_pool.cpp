/*
 * Each thread pops and runs jobs until a pop yields nothing, so stopping must close the queue
 * before it joins.
 */
#include "common/worker_pool.h"

#include "common/thread_name.h"

#include <utility>

namespace vortixa {

WorkerPool::WorkerPool(std::string name, std::size_t threads) : m_name(std::move(name)) {
    try {
        for (std::size_t i = 0; i < threads; ++i)
            m_threads.emplace_back([this] {
                set_current_thread_name(m_name.c_str());
                while (auto job = m_jobs.pop())
                    (*job)();
            });
    } catch (...) {
        // The destructor does not run after a throwing constructor, and destroying a joinable
        // std::thread terminates the process.
        stop();
        throw;
    }
}

WorkerPool::~WorkerPool() { stop(); }

void WorkerPool::stop() {
    m_jobs.close();
    for (auto& thread : m_threads)
        thread.join();
    m_threads.clear();
}

void WorkerPool::post(std::function<void()> job) { m_jobs.push(std::move(job)); }

}  // namespace vortixa
