#pragma once

#include <cstdint>
#include <string_view>

namespace vortixa {

/// A step of a capture as the listener reports it and the overlay shows it. Input, overlay and pipeline share it;
/// its names appear only in the page event "gesture-progress" and in debug.log.
enum class CapturePhase : std::uint8_t {
    InputDownAccepted,
    InputBlocked,
    InputInterrupted,
    Start,
    Update,
    End,
    Cancel,
    DrawStart,
    DrawUpdate,
    DrawEnd,
    DrawExit,
    DrawClear,
};

constexpr std::string_view capture_phase_name(CapturePhase phase) {
    switch (phase) {
    case CapturePhase::InputDownAccepted: return "input-down:accepted";
    case CapturePhase::InputBlocked: return "input-blocked:paused-excluded-or-editing";
    case CapturePhase::InputInterrupted: return "input-interrupted:";
    case CapturePhase::Start: return "start";
    case CapturePhase::Update: return "update";
    case CapturePhase::End: return "end";
    case CapturePhase::Cancel: return "cancel";
    case CapturePhase::DrawStart: return "draw-start";
    case CapturePhase::DrawUpdate: return "draw-update";
    case CapturePhase::DrawEnd: return "draw-end";
    case CapturePhase::DrawExit: return "draw-exit";
    case CapturePhase::DrawClear: return "draw-clear";
    }
    return "cancel";
}

/// The listener's notes about a press, written to debug.log and never shown.
constexpr bool is_input_note(CapturePhase phase) {
    return phase == CapturePhase::InputDownAccepted || phase == CapturePhase::InputBlocked ||
           phase == CapturePhase::InputInterrupted;
}

/// The phases of a gesture stroke (not of screen drawing).
constexpr bool is_gesture_phase(CapturePhase phase) {
    return phase == CapturePhase::Start || phase == CapturePhase::Update || phase == CapturePhase::End ||
           phase == CapturePhase::Cancel;
}

/// The phases of screen drawing.
constexpr bool is_drawing_phase(CapturePhase phase) {
    return phase == CapturePhase::DrawStart || phase == CapturePhase::DrawUpdate || phase == CapturePhase::DrawEnd ||
           phase == CapturePhase::DrawExit || phase == CapturePhase::DrawClear;
}

}  // namespace vortixa
