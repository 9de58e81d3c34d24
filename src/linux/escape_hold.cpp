#include "linux/escape_hold.h"

#include <utility>

namespace vortixa::linux_backend {

void EscapeHold::take(std::function<void()> on_escape) {
    {
        std::lock_guard lock(m_mutex);
        m_on_escape = std::move(on_escape);
    }
    if (!m_taken.exchange(true))
        m_changed.signal();
}

void EscapeHold::release() {
    {
        // Once this returns no press runs the taker's function any more: it may go away.
        std::lock_guard lock(m_mutex);
        m_on_escape = nullptr;
    }
    if (m_taken.exchange(false))
        m_changed.signal();
}

bool EscapeHold::pressed() {
    std::lock_guard lock(m_mutex);
    if (!m_taken.load() || !m_on_escape)
        return false;
    // One press leaves the mode: the key's repeats are the focused window's again.
    const auto on_escape = std::exchange(m_on_escape, nullptr);
    m_taken = false;
    m_changed.signal();
    on_escape();
    return true;
}

}  // namespace vortixa::linux_backend
