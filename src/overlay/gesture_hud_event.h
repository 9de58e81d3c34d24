#pragma once

#include "actions/action.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace vortixa::overlay {

/// The payload of "gesture-hud": one card on the overlay.
struct GestureHudEvent {
    std::string status;  ///< "success", "error" or "info"
    std::string title;
    std::optional<std::string> subtitle;  ///< free text or a rejection code the page translates
    std::optional<actions::Action> action;
    std::optional<double> score;
    double confidence = 0.0;  ///< 0..1; 0 where it has no meaning

    friend bool operator==(const GestureHudEvent&, const GestureHudEvent&) = default;
};

/// The keys in the order status, title, subtitle, action, score, confidence; absent values are null.
nlohmann::ordered_json to_json(const GestureHudEvent& event);

/// A "success" card with only a title (null subtitle, action and score, confidence 0).
GestureHudEvent success_hud(std::string title);

}  // namespace vortixa::overlay
