#pragma once

#include "actions/action_execution.h"
#include "gesture/recognition_worker.h"
#include "input/capture_token.h"
#include "overlay/gesture_hud_event.h"

#include <functional>
#include <memory>
#include <string>

namespace vortixa::actions {

/// The "error" card of a gesture whose action failed: the binding's name as title, the error text as subtitle,
/// with the gesture's action, score and confidence.
overlay::GestureHudEvent action_error_card(const gesture::AcceptedGesture& gesture, const std::string& message);

/// Runs each accepted gesture's action on a thread of its own, so a long action (a shell command that keeps
/// running) never delays the next stroke, and reports a failure as an error card for the gesture's capture.
class GestureActionStarter final : public gesture::ActionStarter {
public:
    /// Shows an error card if the capture is still current; called on the action's thread.
    using ShowErrorCard = std::function<void(overlay::GestureHudEvent card, input::CaptureToken token)>;

    GestureActionStarter(std::shared_ptr<const ActionServices> services, ShowErrorCard show_error_card);

    /// Returns at once. A thread that cannot be started is fatal ("failed to spawn thread"), as the worker
    /// cannot run the action any other way.
    void start(gesture::AcceptedGesture gesture) override;

private:
    std::shared_ptr<const ActionServices> m_services;
    ShowErrorCard m_show_error_card;
};

}  // namespace vortixa::actions
