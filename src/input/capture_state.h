#pragma once

#include "common/capture_phase.h"
#include "gesture/gesture_point.h"
#include "input/input_snapshot.h"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace vortixa::input {

/// Which trigger accepted the press.
enum class CaptureMode : std::uint8_t { None = 0, Gesture = 1, ScreenDrawing = 2 };

/// Above this many samples a stroke in progress is thinned to kThinnedPointCount evenly spaced points.
inline constexpr std::size_t kMaxCapturePoints = 8192;
inline constexpr std::size_t kThinnedPointCount = 4096;

/// One capture message, and the payload of "gesture-progress".
struct GestureProgressEvent {
    CapturePhase phase = CapturePhase::Cancel;
    std::vector<gesture::GesturePoint> points;
    /// What interrupted the input (CapturePhase::InputInterrupted only).
    std::string notice;

    friend bool operator==(const GestureProgressEvent&, const GestureProgressEvent&) = default;
};

GestureProgressEvent progress_event(CapturePhase phase, std::vector<gesture::GesturePoint> points = {});

/// The event's phase as debug.log writes it: its name, and for an interruption what interrupted it.
std::string phase_text(const GestureProgressEvent& event);

/// A finished gesture stroke in screen points.
struct FinishedStroke {
    std::vector<gesture::GesturePoint> points;
    /// The desktop entry of the application the press landed on (`PressInputs::pressed_application`); none when
    /// unknown. It decides which gestures apply and which of a gesture's actions runs.
    std::optional<std::string> application = std::nullopt;

    friend bool operator==(const FinishedStroke&, const FinishedStroke&) = default;
};

/// An item of the capture queue (listener to dispatcher).
using CaptureOutput = std::variant<GestureProgressEvent, FinishedStroke>;

/// The capture state machine's data: one value per listener pass, behind the capture's mutex.
struct CaptureState {
    std::optional<gesture::GesturePoint> press_point;
    std::vector<gesture::GesturePoint> points;
    /// The gesture trigger as it was at the press, its button replaced by the one actually pressed.
    GestureTrigger trigger;
    bool active = false;
    bool started = false;
    CaptureMode mode = CaptureMode::None;
    /// The application the press landed on.
    std::optional<std::string> application;
};

/// Appends a drag sample: the press point first when the list is empty, then `current` unless it repeats the last
/// point exactly (NaN never repeats). Beyond kMaxCapturePoints the list is thinned to kThinnedPointCount.
void record_capture_point(std::vector<gesture::GesturePoint>& points, gesture::GesturePoint press_point,
                          gesture::GesturePoint current);

}  // namespace vortixa::input
