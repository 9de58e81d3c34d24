#include "pipeline/gesture_action_starter.h"

#include <stdexcept>
#include <system_error>
#include <thread>

namespace vortixa::pipeline {

overlay::GestureHudEvent action_error_card(const AcceptedGesture& gesture, const std::string& message) {
    overlay::GestureHudEvent card;
    card.status = overlay::CardStatus::Error;
    card.title = gesture.binding_name;
    card.subtitle = message;
    card.action = gesture.action;
    card.score = gesture.score;
    card.confidence = gesture.confidence;
    return card;
}

GestureActionStarter::GestureActionStarter(std::shared_ptr<const actions::ActionServices> services,
                                           overlay::ResultDisplay& display, std::function<void(std::string_view)> log)
    : m_services(std::move(services)), m_display(std::make_shared<DisplayHandle>(&display)), m_log(std::move(log)) {}

GestureActionStarter::~GestureActionStarter() {
    std::lock_guard lock(m_display->mutex);
    m_display->display = nullptr;
}

void GestureActionStarter::start(AcceptedGesture gesture) {
    try {
        // Detached: an action may run for as long as its shell command does, and neither the next gesture nor
        // quitting should wait for it. The thread owns copies of everything it touches.
        std::thread([services = m_services, handle = m_display, log = m_log, gesture = std::move(gesture)] {
            auto outcome = actions::execute_action(gesture.action, *services);
            if (outcome)
                return;
            // The card goes after a while; the log keeps the reason.
            if (log)
                log("action of “" + gesture.binding_name + "” failed: " + outcome.error().message);
            std::lock_guard lock(handle->mutex);
            if (handle->display)
                handle->display->show_card(action_error_card(gesture, outcome.error().message),
                                           overlay::CardPlacement::UnderPointer,
                                           [token = gesture.token] { return token.is_current(); });
        }).detach();
    } catch (const std::system_error&) {
        throw std::runtime_error("failed to spawn thread");
    }
}

}  // namespace vortixa::pipeline
