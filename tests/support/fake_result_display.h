#pragma once

#include "overlay/result_display.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace vortixa::testing {

/// Records what the pipeline shows, from any thread.
class RecordingResultDisplay final : public overlay::ResultDisplay {
public:
    struct Progress {
        CapturePhase phase = CapturePhase::Cancel;
        std::vector<gesture::GesturePoint> points;
        bool include_points = false;
    };
    struct Card {
        overlay::GestureHudEvent card;
        overlay::CardPlacement placement = overlay::CardPlacement::WhereTheStrokeWas;
        overlay::CaptureIsCurrent is_current;
    };

    void show_progress(CapturePhase phase, std::vector<gesture::GesturePoint> points, bool include_points) override;
    void show_card(overlay::GestureHudEvent card, overlay::CardPlacement placement,
                   overlay::CaptureIsCurrent is_current) override;

    std::vector<Progress> progress() const;
    /// The cards shown so far whose status is `status`.
    std::vector<Card> cards(overlay::CardStatus status) const;
    /// Waits up to `timeout` for the first card.
    std::optional<Card> wait_for_card(std::chrono::milliseconds timeout) const;

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::vector<Progress> m_progress;
    std::vector<Card> m_cards;
};

}  // namespace vortixa::testing
