#pragma once

#include "common/main_thread.h"

#include <glib.h>

#include <memory>
#include <thread>

namespace vortixa::linux_app {

/// The main-thread job queue over the default GLib main context. Jobs run strictly in the order they were posted,
/// from any thread; a post made on the main thread is queued as well, never run at once, so a job and the events
/// it emits keep their order relative to jobs posted before it. Jobs still queued when the object is destroyed
/// (the main loop has ended) are dropped without running. Construct it on the main thread.
class GlibMainThread final : public MainThread {
public:
    GlibMainThread();
    ~GlibMainThread() override;
    GlibMainThread(const GlibMainThread&) = delete;
    GlibMainThread& operator=(const GlibMainThread&) = delete;

    void post(std::function<void()> job) override;
    bool is_current() const override { return std::this_thread::get_id() == m_owner; }

    /// Drops every queued job and refuses new ones: the main loop has ended and nothing may run any more.
    void close();

    /// Runs `job` after `delay_ms` milliseconds on the main thread (through the same queue). Any thread may call.
    void post_after(unsigned delay_ms, std::function<void()> job);

private:
    struct Queue;
    struct SourceUnref {
        void operator()(GSource* source) const { g_source_unref(source); }
    };
    static gboolean drain(gpointer data);

    const std::thread::id m_owner = std::this_thread::get_id();
    std::shared_ptr<Queue> m_queue;
    std::unique_ptr<GSource, SourceUnref> m_wake_source;
};

}  // namespace vortixa::linux_app
