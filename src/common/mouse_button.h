#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace vortixa {

/// A mouse button the capture path tells apart. Input, overlay and pipeline share it; its names ("left",
/// "middle", "right") appear only where configuration and page JSON are read and written.
enum class MouseButton : std::uint8_t { Left, Middle, Right };

/// The button a configuration names; none for any other text.
constexpr std::optional<MouseButton> mouse_button_named(std::string_view name) {
    if (name == "left")
        return MouseButton::Left;
    if (name == "middle")
        return MouseButton::Middle;
    if (name == "right")
        return MouseButton::Right;
    return std::nullopt;
}

constexpr std::string_view mouse_button_name(MouseButton button) {
    switch (button) {
    case MouseButton::Left: return "left";
    case MouseButton::Middle: return "middle";
    case MouseButton::Right: return "right";
    }
    return "right";
}

}  // namespace vortixa
