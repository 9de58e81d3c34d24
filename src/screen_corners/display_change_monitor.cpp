/*
 * One worker thread sleeps until notify() sets the pending flag, lets the burst settle, clears the
 * flag and runs the callback with the mutex released, so notify() can be called meanwhile. The
 * destructor uses the same condition variable to end the loop.
 */
#include "screen_corners/display_change_monitor.h"

#include "common/thread_name.h"

namespace vortixa::screen_corners {

DisplayChangeMonitor::DisplayChangeMonitor(std::function<void()> on_settled, std::function<void()> settle)
    : m_on_settled(std::move(on_settled)), m_settle(std::move(settle)) {
    m_thread = std::thread([this] { run(); });
}

DisplayChangeMonitor::~DisplayChangeMonitor() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void DisplayChangeMonitor::notify() {
    {
        std::lock_guard lock(m_mutex);
        m_pending = true;
    }
    m_changed.notify_all();
}

void DisplayChangeMonitor::run() {
    set_current_thread_name("screen-corners");
    for (;;) {
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [this] { return m_pending || m_stopping; });
            if (m_stopping)
                return;
        }
        if (m_settle)
            m_settle();
        else
            wait_to_settle();
        {
            // Everything that arrived while settling belongs to the same burst.
            std::lock_guard lock(m_mutex);
            if (m_stopping)
                return;
            // A notification that arrives from here on, even during the callback, sets the flag
            // again and starts another round.
            m_pending = false;
        }
        m_on_settled();
    }
}

void DisplayChangeMonitor::wait_to_settle() {
    std::unique_lock lock(m_mutex);
    // The predicate ignores m_pending, so later notifications do not extend the wait: changes at
    // 0, 100 and 300 ms settle at about 400 ms.
    m_changed.wait_for(lock, kSettleDelay, [this] { return m_stopping; });
}

}  // namespace vortixa::screen_corners
