#pragma once

#include "actions/action.h"

#include <nlohmann/json.hpp>

#include <chrono>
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

/// How long a success or info card stays.
inline constexpr std::chrono::milliseconds kHideAfterHud{1800};

/// How long a card stays, which the overlay page follows too. A success or info card is glanced at: 1.8 s. An error
/// card is read, the whole reason: 3 s plus 60 ms for each character of its title and reason (a character of
/// Chinese or Japanese counts three, for the reading it takes), within 4 to 12 s.
std::chrono::milliseconds card_display_time(const GestureHudEvent& event);

/// The keys in the order status, title, subtitle, action, score, confidence, durationMs (`card_display_time`);
/// absent values are null.
nlohmann::ordered_json to_json(const GestureHudEvent& event);

/// A "success" card with only a title (null subtitle, action and score, confidence 0).
GestureHudEvent success_hud(std::string title);

}  // namespace vortixa::overlay
