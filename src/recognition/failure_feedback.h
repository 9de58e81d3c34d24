#pragma once

#include <cstdint>
#include <mutex>

namespace vortixa::recognition {

/// Counts consecutive rejected gestures so that the third one in a row shows a one-time hint. Owned by the
/// recognition worker; thread-safe.
class FailureFeedback {
public:
    static constexpr std::uint8_t HINT_AFTER = 3;

    /// A gesture was accepted: the count starts again and the hint may show again later.
    void register_acceptance();
    /// A gesture was rejected (for any reason). True exactly when the hint is to be shown now.
    bool register_rejection();

private:
    std::mutex m_mutex;
    bool m_hint_shown = false;
    std::uint8_t m_consecutive_failures = 0;  // saturates at 255
};

}  // namespace vortixa::recognition
