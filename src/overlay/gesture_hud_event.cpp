/*
 * Builds success cards for the gesture HUD and converts cards to JSON.
 */
#include "overlay/gesture_hud_event.h"

#include "actions/action_json.h"

#include <utility>

namespace vortixa::overlay {

// `ordered_json` keeps insertion order, so the order of these assignments is the key order.
nlohmann::ordered_json to_json(const GestureHudEvent& event) {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["status"] = event.status;
    json["title"] = event.title;
    // Tests presence, not content: an empty subtitle stays an empty string and does not become
    // null.
    json["subtitle"] = event.subtitle ? nlohmann::ordered_json(*event.subtitle) : nlohmann::ordered_json(nullptr);
    json["action"] = event.action ? actions::to_json(*event.action) : nlohmann::ordered_json(nullptr);
    json["score"] = event.score ? nlohmann::ordered_json(*event.score) : nlohmann::ordered_json(nullptr);
    json["confidence"] = event.confidence;
    return json;
}

GestureHudEvent success_hud(std::string title) {
    GestureHudEvent event;
    event.status = "success";
    event.title = std::move(title);
    return event;
}

}  // namespace vortixa::overlay
