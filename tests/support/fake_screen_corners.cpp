/*
 * Runs posted jobs on a real second thread and records corner window operations, together with
 * display reads, in one shared list. Each recorded call also checks which thread it is on, so one
 * flag tells whether anything ran elsewhere.
 */
#include "support/fake_screen_corners.h"

#include <sstream>

namespace vortixa::testing {

ThreadedMainThread::ThreadedMainThread() {
    m_thread = std::thread([this] {
        while (auto job = m_jobs.pop())
            (*job)();
    });
}

ThreadedMainThread::~ThreadedMainThread() {
    // Closing the queue lets the loop in the thread end; without it the join would wait forever.
    m_jobs.close();
    m_thread.join();
}

void ThreadedMainThread::post(std::function<void()> job) {
    // Counted before the closed check, so dropped jobs are included in posts().
    ++m_posts;
    if (m_closed)
        return;  // dropped unrun, as the real queue drops jobs after the main loop ended
    m_jobs.push(std::move(job));
}

// Callers must already hold the state's mutex; locking here again would deadlock.
void FakeCornerWindowSystem::note(std::string call) {
    m_state->calls.push_back(std::move(call));
    if (!m_main_thread.is_current())
        m_state->called_off_main = true;
}

void FakeCornerWindowSystem::note_reads(FakeDisplays& displays, std::shared_ptr<State> state,
                                        const ThreadedMainThread& main_thread) {
    // The hook shares ownership of the state but only refers to the main thread, which must
    // outlive the hook's use.
    displays.on_read = [state = std::move(state), &main_thread] {
        std::lock_guard lock(state->mutex);
        state->calls.push_back("read");
        if (!main_thread.is_current())
            state->called_off_main = true;
    };
}

Result<screen_corners::CornerWindowId> FakeCornerWindowSystem::create_corner_window(const DisplayInfo&, unsigned index,
                                                                                    double radius) {
    std::lock_guard lock(m_state->mutex);
    std::ostringstream call;
    call << "create " << index << " " << radius;
    // Noted before the refusal check, so a refused window still appears in the calls, yet uses up
    // no id.
    note(call.str());
    if (m_state->refuse_display == index)
        return make_error("Could not create overlay for display " + std::to_string(index));
    const auto id = screen_corners::CornerWindowId{m_state->next_id++};
    m_state->on_screen.insert(id);
    return id;
}

void FakeCornerWindowSystem::close_windows(const std::vector<screen_corners::CornerWindowId>& windows) {
    std::lock_guard lock(m_state->mutex);
    // Ids 1 and 2 give "close 1 2"; an empty list still records "close".
    std::string call = "close";
    for (const auto id : windows) {
        call += " " + std::to_string(static_cast<std::uint64_t>(id));
        m_state->on_screen.erase(id);
    }
    note(call);
}

}  // namespace vortixa::testing
