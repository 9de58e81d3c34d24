#include "actions/gesture_action_starter.h"

#include <stdexcept>
#include <system_error>
#include <thread>

namespace vortixa::actions {

overlay::GestureHudEvent action_error_card(const gesture::AcceptedGesture& gesture, const std::string& message) {
    overlay::GestureHudEvent card;
    card.status = "error";
    card.title = gesture.binding_name;
    card.subtitle = message;
    card.action = gesture.action;
    card.score = gesture.score;
    card.confidence = gesture.confidence;
    return card;
}

GestureActionStarter::GestureActionStarter(std::shared_ptr<const ActionServices> services,
                                           ShowErrorCard show_error_card)
    : m_services(std::move(services)), m_show_error_card(std::move(show_error_card)) {}

void GestureActionStarter::start(gesture::AcceptedGesture gesture) {
    try {
        // Detached: an action may run for as long as its shell command does, and neither the next gesture nor
        // quitting should wait for it. The thread owns copies of everything it touches.
        std::thread([services = m_services, show = m_show_error_card, gesture = std::move(gesture)] {
            auto outcome = execute_action(gesture.action, *services);
            if (!outcome && show)
                show(action_error_card(gesture, outcome.error().message), gesture.token);
        }).detach();
    } catch (const std::system_error&) {
        throw std::runtime_error("failed to spawn thread");
    }
}

}  // namespace vortixa::actions
