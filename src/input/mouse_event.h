#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace vortixa::input {

/// What the global listener saw, in the numeric order the capture logic and its logs use.
enum class MouseEventKind : std::uint8_t {
    RightDown = 0,
    RightDragged = 1,
    RightUp = 2,
    MiddleDown = 3,
    MiddleDragged = 4,
    MiddleUp = 5,
    LeftDown = 6,
    EscapeDown = 7,
    Other = 8,              ///< moves, left drags, buttons other than left, middle, right and the side ones
    FlagsChanged = 9,       ///< a modifier key went down or up
    InputInterrupted = 10,  ///< the source lost its hold on the input stream; `notice` says why
    BackDown = 11,          ///< the side buttons ("back" and "forward"), as triggers
    BackDragged = 12,
    BackUp = 13,
    ForwardDown = 14,
    ForwardDragged = 15,
    ForwardUp = 16,
};

/// Modifier bits of `MouseEvent::flags`: the modifiers held with the event, whatever the backend read them from.
inline constexpr std::uint32_t kModifierShift = 1u << 0;
inline constexpr std::uint32_t kModifierControl = 1u << 1;
inline constexpr std::uint32_t kModifierAlt = 1u << 2;
inline constexpr std::uint32_t kModifierSuper = 1u << 3;

/// The reason of the `InputInterrupted` a source sends when it loses its hold on the input stream and takes it
/// again (it ends a capture in progress).
inline constexpr char kInterruptionListenerRestarted[] = "tap-recreated";

/// One event of the input source, in desktop logical coordinates (top-left origin, y down).
struct MouseEvent {
    MouseEventKind kind = MouseEventKind::Other;
    std::string notice;  ///< only for InputInterrupted
    double x = 0.0;
    double y = 0.0;
    std::uint32_t flags = 0;  ///< modifier bits (kModifier...), 0 for InputInterrupted
    /// Presses: the backend's id of the top-level window the press landed on (`platform::WindowId`); 0 when the
    /// backend cannot tell (the focused application then stands in).
    std::uint64_t window = 0;
};

/// The consumer a listener feeds: answers whether to swallow the event (true) or let it continue to the
/// application under the pointer (false). Runs on the listener thread and must never wait.
using MouseCallback = std::function<bool(const MouseEvent&)>;

}  // namespace vortixa::input
