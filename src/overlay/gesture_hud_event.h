#pragma once

#include "actions/action.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vortixa::overlay {

/// What a card says about its gesture; its name ("success", "error", "info") appears only in the card's JSON.
enum class CardStatus : std::uint8_t { Success, Error, Info };

std::string_view card_status_name(CardStatus status);

/// The payload of "gesture-hud": one card on the overlay.
struct GestureHudEvent {
    CardStatus status = CardStatus::Info;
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
