#pragma once

#include "actions/action_execution.h"
#include "overlay/gesture_hud_event.h"
#include "overlay/result_display.h"
#include "pipeline/recognition_worker.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace vortixa::pipeline {

/// The "error" card of a gesture whose action failed: the binding's name as title, the error text as subtitle,
/// with the gesture's action, score and confidence.
overlay::GestureHudEvent action_error_card(const AcceptedGesture& gesture, const std::string& message);

/// Runs each accepted gesture's action on a thread of its own, so a long action (a shell command that keeps
/// running) never delays the next stroke, and shows a failure as an error card under the pointer while the
/// gesture's capture is still current.
class GestureActionStarter final : public ActionStarter {
public:
    /// `display` must outlive this starter; actions that finish after it has gone show no card. `log` gets one line
    /// per failed action, "action of “{binding}” failed: {reason}", from the action's thread, even after the
    /// starter has gone.
    GestureActionStarter(std::shared_ptr<const actions::ActionServices> services, overlay::ResultDisplay& display,
                         std::function<void(std::string_view)> log);
    ~GestureActionStarter() override;
    GestureActionStarter(const GestureActionStarter&) = delete;
    GestureActionStarter& operator=(const GestureActionStarter&) = delete;

    /// Returns at once. A thread that cannot be started is fatal ("failed to spawn thread"), as the worker
    /// cannot run the action any other way.
    void start(AcceptedGesture gesture) override;

private:
    /// The display as the action threads reach it: they may outlive the starter, which empties it when it ends.
    struct DisplayHandle {
        explicit DisplayHandle(overlay::ResultDisplay* d) : display(d) {}
        std::mutex mutex;
        overlay::ResultDisplay* display;
    };

    std::shared_ptr<const actions::ActionServices> m_services;
    std::shared_ptr<DisplayHandle> m_display;
    std::function<void(std::string_view)> m_log;
};

}  // namespace vortixa::pipeline
