/*
 * Hands the list of held modifier key codes from the thread that publishes it to threads that read
 * it or wait for it to shrink, with one mutex guarding the list.
 */
#include "linux/evdev/held_modifiers.h"

#include <algorithm>

namespace vortixa::evdev {

namespace {

std::vector<std::uint16_t> beyond(const std::vector<std::uint16_t>& held, const std::vector<std::uint16_t>& wanted) {
    std::vector<std::uint16_t> extra;
    for (const auto code : held)
        if (std::find(wanted.begin(), wanted.end(), code) == wanted.end())
            extra.push_back(code);
    return extra;
}

}  // namespace

void HeldModifiers::publish(std::vector<std::uint16_t> held) {
    {
        std::lock_guard lock(m_mutex);
        // An equal list wakes nobody, since no waiter's condition can have changed.
        if (held == m_held)
            return;
        m_held = std::move(held);
    }
    m_changed.notify_all();
}

std::vector<std::uint16_t> HeldModifiers::now() const {
    std::lock_guard lock(m_mutex);
    return m_held;
}

std::vector<std::uint16_t> HeldModifiers::wait_for_release(const std::vector<std::uint16_t>& wanted,
                                                           std::chrono::milliseconds limit) const {
    std::unique_lock lock(m_mutex);
    m_changed.wait_for(lock, limit, [&] { return beyond(m_held, wanted).empty(); });
    // Computed again under the same lock, so a timeout returns the keys still in the way and
    // success returns an empty list.
    return beyond(m_held, wanted);
}

}  // namespace vortixa::evdev
