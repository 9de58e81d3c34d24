#include "overlay/gesture_hud_event.h"

#include "actions/action_json.h"
#include "common/text.h"

#include <algorithm>
#include <utility>

namespace vortixa::overlay {
namespace {

constexpr std::chrono::milliseconds kReadingStart{3000};
constexpr std::chrono::milliseconds kReadingPerCharacter{60};
constexpr std::chrono::milliseconds kShortestRead{4000};
constexpr std::chrono::milliseconds kLongestRead{12000};

/// Characters as reading time counts them: each code point once, one of the CJK blocks three times.
std::chrono::milliseconds::rep reading_characters(std::string_view text) {
    std::chrono::milliseconds::rep count = 0;
    for (std::size_t index = 0; index < text.size();) {
        const auto decoded = decode_utf8_at(text, index);
        if (!decoded) {
            ++count;
            ++index;
            continue;
        }
        count += decoded->code_point >= U'\u2E80' ? 3 : 1;
        index += decoded->length;
    }
    return count;
}

}  // namespace

std::chrono::milliseconds card_display_time(const GestureHudEvent& event) {
    if (event.status != CardStatus::Error)
        return kHideAfterHud;
    const auto characters = reading_characters(event.title) + reading_characters(event.subtitle.value_or(""));
    const std::chrono::milliseconds reading = kReadingStart + kReadingPerCharacter * characters;
    return std::clamp(reading, kShortestRead, kLongestRead);
}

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
    json["durationMs"] = card_display_time(event).count();
    return json;
}

GestureHudEvent success_hud(std::string title) {
    GestureHudEvent event;
    event.status = CardStatus::Success;
    event.title = std::move(title);
    return event;
}

}  // namespace vortixa::overlay
