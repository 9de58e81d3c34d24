/*
 * Counts rejections in a row under a mutex and signals the hint once per run.
 */
#include "recognition/failure_feedback.h"

#include <limits>

namespace vortixa::recognition {

void FailureFeedback::register_acceptance() {
    std::lock_guard lock(m_mutex);
    m_hint_shown = false;
    m_consecutive_failures = 0;
}

bool FailureFeedback::register_rejection() {
    std::lock_guard lock(m_mutex);
    if (m_consecutive_failures < std::numeric_limits<std::uint8_t>::max())
        ++m_consecutive_failures;
    // The third rejection returns true; the fourth returns false because the hint flag stays set
    // until an acceptance.
    if (m_consecutive_failures < HINT_AFTER || m_hint_shown)
        return false;
    m_hint_shown = true;
    return true;
}

}  // namespace vortixa::recognition
