#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace vortixa {

/// A mouse button the capture path tells apart. Input, overlay and pipeline share it; its names ("left",
/// "middle", "right", "back", "forward") appear only where configuration and page JSON are read and written. Back
/// and Forward are the side buttons most mice have (X buttons 8 and 9, evdev BTN_SIDE and BTN_EXTRA).
enum class MouseButton : std::uint8_t { Left, Middle, Right, Back, Forward };

/// The button a configuration names; none for any other text.
constexpr std::optional<MouseButton> mouse_button_named(std::string_view name) {
    if (name == "left")
        return MouseButton::Left;
    if (name == "middle")
        return MouseButton::Middle;
    if (name == "right")
        return MouseButton::Right;
    if (name == "back")
        return MouseButton::Back;
    if (name == "forward")
        return MouseButton::Forward;
    return std::nullopt;
}

constexpr std::string_view mouse_button_name(MouseButton button) {
    switch (button) {
    case MouseButton::Left: return "left";
    case MouseButton::Middle: return "middle";
    case MouseButton::Right: return "right";
    case MouseButton::Back: return "back";
    case MouseButton::Forward: return "forward";
    }
    return "right";
}

}  // namespace vortixa
