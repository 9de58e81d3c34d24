/*
 * Holds announced clicks as entries that expire, each used up by one matching press, and beside
 * them the last noted press position, all under one mutex.
 */
#include "linux/x11/x11_synthetic_clicks.h"

#include <algorithm>

namespace vortixa::linux_backend {

void SyntheticClickLedger::expect(int button, int x, int y) {
    std::lock_guard lock(m_mutex);
    m_entries.push_back({button, x, y, std::chrono::steady_clock::now() + kExpiry});
}

bool SyntheticClickLedger::consume(int button, int x, int y) {
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard lock(m_mutex);
    // Expired entries go first, so an announcement whose press never came cannot match a later
    // real one.
    std::erase_if(m_entries, [&](const Entry& entry) { return entry.expires <= now; });
    const auto found = std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry& entry) {
        return entry.button == button && entry.x == x && entry.y == y;
    });
    if (found == m_entries.end())
        return false;
    // Removes one entry only: two equal announcements cover two presses.
    m_entries.erase(found);
    return true;
}

void SyntheticClickLedger::note_held_press(Position at) {
    std::lock_guard lock(m_mutex);
    m_held_press = at;
}

SyntheticClickLedger::Position SyntheticClickLedger::held_press() const {
    std::lock_guard lock(m_mutex);
    return m_held_press;
}

}  // namespace vortixa::linux_backend
