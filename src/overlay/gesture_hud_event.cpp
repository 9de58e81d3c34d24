#include "overlay/gesture_hud_event.h"

#include "actions/action_json.h"

#include <utility>

namespace vortixa::overlay {

std::string_view card_status_name(CardStatus status) {
    switch (status) {
    case CardStatus::Success: return "success";
    case CardStatus::Error: return "error";
    case CardStatus::Info: return "info";
    }
    return "info";
}

nlohmann::ordered_json to_json(const GestureHudEvent& event) {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["status"] = std::string(card_status_name(event.status));
    json["title"] = event.title;
    json["subtitle"] = event.subtitle ? nlohmann::ordered_json(*event.subtitle) : nlohmann::ordered_json(nullptr);
    json["action"] = event.action ? actions::to_json(*event.action) : nlohmann::ordered_json(nullptr);
    json["score"] = event.score ? nlohmann::ordered_json(*event.score) : nlohmann::ordered_json(nullptr);
    json["confidence"] = event.confidence;
    return json;
}

GestureHudEvent success_hud(std::string title) {
    GestureHudEvent event;
    event.status = CardStatus::Success;
    event.title = std::move(title);
    return event;
}

}  // namespace vortixa::overlay
