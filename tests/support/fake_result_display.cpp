/*
 * Stores progress and cards as they arrive from other threads, and lets a test block until a card
 * exists. One mutex covers both lists, and readers receive copies.
 */
#include "support/fake_result_display.h"

namespace vortixa::testing {

void RecordingResultDisplay::show_progress(CapturePhase phase, std::vector<gesture::GesturePoint> points,
                                           bool include_points) {
    std::lock_guard lock(m_mutex);
    m_progress.push_back({phase, std::move(points), include_points});
}

void RecordingResultDisplay::show_card(overlay::GestureHudEvent card, overlay::CardPlacement placement,
                                       overlay::CaptureIsCurrent is_current) {
    {
        std::lock_guard lock(m_mutex);
        m_cards.push_back({std::move(card), placement, std::move(is_current)});
    }
    // Notified after the inner scope releases the lock, so a woken waiter need not block on it
    // again.
    m_changed.notify_all();
}

std::vector<RecordingResultDisplay::Progress> RecordingResultDisplay::progress() const {
    std::lock_guard lock(m_mutex);
    return m_progress;
}

std::vector<RecordingResultDisplay::Card> RecordingResultDisplay::cards(overlay::CardStatus status) const {
    std::lock_guard lock(m_mutex);
    std::vector<Card> matching;
    for (const auto& card : m_cards)
        if (card.card.status == status)
            matching.push_back(card);
    return matching;
}

std::optional<RecordingResultDisplay::Card> RecordingResultDisplay::wait_for_card(
    std::chrono::milliseconds timeout) const {
    std::unique_lock lock(m_mutex);
    // The predicate is checked before waiting, so a card shown earlier returns at once, and
    // spurious wakeups do not end the wait. Cards are only appended, so front() stays the earliest
    // one.
    if (!m_changed.wait_for(lock, timeout, [&] { return !m_cards.empty(); }))
        return std::nullopt;
    return m_cards.front();
}

}  // namespace vortixa::testing
