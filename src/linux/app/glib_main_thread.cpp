#include "linux/app/glib_main_thread.h"

#include <deque>
#include <map>
#include <mutex>
#include <utility>

namespace vortixa::linux_app {

// Jobs pass from the posting thread to the main thread only through this queue and its std::mutex. GLib's own
// locks are futexes that ThreadSanitizer cannot see, so a job carried in a GLib source's data would be reported
// as a race; GLib only wakes the main loop here, through one source attached once whose ready time posting sets.
// Shared with that source, so a dispatch still running while the owner goes away finds a closed queue.
struct GlibMainThread::Queue {
    std::mutex mutex;
    std::deque<std::function<void()>> jobs;
    // Delayed jobs by due time on g_get_monotonic_time's clock; jobs due at the same time keep their posting order.
    std::multimap<gint64, std::function<void()>> delayed;
    // Null once closed: nothing wakes the loop any more.
    GSource* wake_source = nullptr;
    // The ready time last given to the source (-1: never), so that a burst of posts sets it once.
    gint64 ready_time = -1;

    void wake_at(gint64 time) {
        if (std::exchange(ready_time, time) != time)
            g_source_set_ready_time(wake_source, time);
    }
};

namespace {

gboolean dispatch_wake_source(GSource*, GSourceFunc callback, gpointer data) { return callback(data); }

GSourceFuncs wake_source_funcs = {nullptr, nullptr, &dispatch_wake_source, nullptr, nullptr, nullptr};

}  // namespace

GlibMainThread::GlibMainThread()
    : m_queue(std::make_shared<Queue>()), m_wake_source(g_source_new(&wake_source_funcs, sizeof(GSource))) {
    g_source_set_name(m_wake_source.get(), "vortixa main-thread jobs");
    g_source_set_priority(m_wake_source.get(), G_PRIORITY_DEFAULT);
    g_source_set_callback(m_wake_source.get(), &GlibMainThread::drain, new std::shared_ptr<Queue>(m_queue),
                          [](gpointer data) { delete static_cast<std::shared_ptr<Queue>*>(data); });
    m_queue->wake_source = m_wake_source.get();
    g_source_attach(m_wake_source.get(), nullptr);
}

GlibMainThread::~GlibMainThread() { close(); }

void GlibMainThread::close() {
    std::deque<std::function<void()>> dropped;
    std::multimap<gint64, std::function<void()>> dropped_delayed;
    {
        std::lock_guard lock(m_queue->mutex);
        if (!m_queue->wake_source)
            return;
        g_source_destroy(std::exchange(m_queue->wake_source, nullptr));
        dropped.swap(m_queue->jobs);
        dropped_delayed.swap(m_queue->delayed);
    }
    // The dropped jobs are destroyed here, outside the lock: their captures may post nothing more.
}

void GlibMainThread::post(std::function<void()> job) {
    std::lock_guard lock(m_queue->mutex);
    if (!m_queue->wake_source)
        return;
    m_queue->jobs.push_back(std::move(job));
    m_queue->wake_at(0);
}

void GlibMainThread::post_after(unsigned delay_ms, std::function<void()> job) {
    std::lock_guard lock(m_queue->mutex);
    if (!m_queue->wake_source)
        return;
    const gint64 due = g_get_monotonic_time() + gint64{delay_ms} * 1000;
    m_queue->delayed.emplace(due, std::move(job));
    if (m_queue->ready_time < 0 || due < m_queue->ready_time)
        m_queue->wake_at(due);
}

gboolean GlibMainThread::drain(gpointer data) {
    auto& queue = **static_cast<std::shared_ptr<Queue>*>(data);
    std::deque<std::function<void()>> batch;
    {
        std::lock_guard lock(queue.mutex);
        if (!queue.wake_source)
            return G_SOURCE_REMOVE;
        // Due delayed jobs join the queue behind the jobs already in it, as if posted when they fell due.
        const auto due_end = queue.delayed.upper_bound(g_get_monotonic_time());
        for (auto it = queue.delayed.begin(); it != due_end; ++it)
            queue.jobs.push_back(std::move(it->second));
        queue.delayed.erase(queue.delayed.begin(), due_end);
        batch.swap(queue.jobs);
        // Jobs posted while this batch runs set the source ready again and wait for the next dispatch, so a job that
        // posts never starves the X and GTK sources of the same priority.
        queue.wake_at(queue.delayed.empty() ? -1 : queue.delayed.begin()->first);
    }
    for (auto& job : batch)
        job();
    return G_SOURCE_CONTINUE;
}

}  // namespace vortixa::linux_app
