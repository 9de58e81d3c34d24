#include "linux/app/glib_main_thread.h"

#include <utility>

namespace vortixa::linux_app {

// Shared with the pending GLib sources, so a source that fires after the owner is gone finds a closed queue
// instead of freed memory.
struct GlibMainThread::Queue {
    std::mutex mutex;
    std::deque<std::function<void()>> jobs;
    bool drain_scheduled = false;
    bool closed = false;
};

GlibMainThread::GlibMainThread() : m_queue(std::make_shared<Queue>()) {}

GlibMainThread::~GlibMainThread() { close(); }

void GlibMainThread::close() {
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard lock(m_queue->mutex);
        m_queue->closed = true;
        dropped.swap(m_queue->jobs);
    }
    // The dropped jobs are destroyed here, outside the lock: their captures may post nothing more.
}

void GlibMainThread::enqueue(const std::shared_ptr<Queue>& queue, std::function<void()> job) {
    {
        std::lock_guard lock(queue->mutex);
        if (queue->closed)
            return;
        queue->jobs.push_back(std::move(job));
        if (std::exchange(queue->drain_scheduled, true))
            return;
    }
    // One idle source drains the whole queue; jobs posted while it runs wait for the next source, so a job that
    // posts never starves the X and GTK sources of the same priority.
    g_idle_add_full(G_PRIORITY_DEFAULT, &GlibMainThread::drain, new std::shared_ptr<Queue>(queue),
                    [](gpointer data) { delete static_cast<std::shared_ptr<Queue>*>(data); });
}

void GlibMainThread::post(std::function<void()> job) { enqueue(m_queue, std::move(job)); }

gboolean GlibMainThread::drain(gpointer data) {
    auto& queue = *static_cast<std::shared_ptr<Queue>*>(data);
    std::deque<std::function<void()>> batch;
    {
        std::lock_guard lock(queue->mutex);
        batch.swap(queue->jobs);
        queue->drain_scheduled = false;
    }
    for (auto& job : batch)
        job();
    return G_SOURCE_REMOVE;
}

void GlibMainThread::post_after(unsigned delay_ms, std::function<void()> job) {
    struct Delayed {
        std::shared_ptr<Queue> queue;
        std::function<void()> job;
    };
    g_timeout_add_full(
        G_PRIORITY_DEFAULT, delay_ms,
        [](gpointer data) -> gboolean {
            auto* delayed = static_cast<Delayed*>(data);
            enqueue(delayed->queue, std::move(delayed->job));
            return G_SOURCE_REMOVE;
        },
        new Delayed{m_queue, std::move(job)}, [](gpointer data) { delete static_cast<Delayed*>(data); });
}

}  // namespace vortixa::linux_app
