/*
 * Replaces the overlay's main thread, event bus, window, timer and toolbar with versions that a
 * test steps by hand. Those given the same log pointer write into one list, which shows their
 * relative order.
 */
#include "support/fake_overlay_services.h"

namespace vortixa::overlay::testing {

void QueuedMainThread::run_all() {
    while (!m_jobs.empty()) {
        // The job leaves the queue before it runs, since it may post others.
        auto job = std::move(m_jobs.front());
        m_jobs.pop_front();
        job();
    }
}

void RecordingEventBus::emit(const std::string& event, const json::Json& payload) {
    events.emplace_back(event, payload);
    if (m_log)
        m_log->push_back("emit " + event);
}

Rect FakeOverlayWindow::cover(const OverlayPlacement& placement) {
    frame = one_display ? placement.home : placement.area;
    if (log)
        log->push_back("place");
    return *frame;
}

void FakeOverlayWindow::show_front() {
    visible = true;
    if (log)
        log->push_back("show");
}

void FakeOverlayWindow::hide() {
    visible = false;
    ++hides;
    if (log)
        log->push_back("hide");
}

void ManualDelayedJobs::fire_all() {
    // Jobs scheduled during this loop land in the emptied member and wait for the next fire_all.
    auto jobs = std::move(m_jobs);
    m_jobs.clear();
    for (auto& job : jobs)
        job();
}

Result<void> FakeToolbar::show(const std::optional<Rect>& display) {
    if (failure)
        return make_error(*failure);
    // The origin is worked out on the first successful show only; hiding and showing again keeps
    // it, even for another display.
    if (!created) {
        created = true;
        origin = overlay::toolbar_origin(display);
    }
    visible = true;
    return {};
}

}  // namespace vortixa::overlay::testing
