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
    Other = 8,         ///< moves, left drags, buttons other than left, middle and right
    FlagsChanged = 9,  ///< a modifier key went down or up
    TapNotice = 10,    ///< the listener lost its hold on the input stream; `notice` says why
};

/// Modifier bits of `MouseEvent::flags` (the device-independent modifier bits of the input stream).
inline constexpr std::uint32_t kFlagShift = 0x20000;
inline constexpr std::uint32_t kFlagControl = 0x40000;
inline constexpr std::uint32_t kFlagAlternate = 0x80000;
inline constexpr std::uint32_t kFlagCommand = 0x100000;  ///< Super on Linux
/// Bits a listener keeps when it reports flags.
inline constexpr std::uint32_t kFlagsMask = 0xff0100;

/// Notices of a `TapNotice` event.
inline constexpr char kNoticeTimeout[] = "timeout";
inline constexpr char kNoticeUserInput[] = "user-input";
inline constexpr char kNoticeWatchdog[] = "watchdog";
inline constexpr char kNoticeTapRecreated[] = "tap-recreated";

/// One event of the global listener, in global screen points (top-left origin, y down).
struct MouseEvent {
    MouseEventKind kind = MouseEventKind::Other;
    std::string notice;  ///< only for TapNotice
    double x = 0.0;
    double y = 0.0;
    std::uint32_t flags = 0;  ///< modifier bits (kFlag...), 0 for TapNotice
};

/// The consumer a listener feeds: answers whether to swallow the event (true) or let it continue to the
/// application under the pointer (false). Runs on the listener thread and must never wait.
using MouseCallback = std::function<bool(const MouseEvent&)>;

}  // namespace vortixa::input
