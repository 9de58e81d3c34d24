#pragma once

#include "common/capture_phase.h"
#include "gesture/gesture_point.h"
#include "overlay/gesture_hud_event.h"

#include <functional>
#include <string>
#include <vector>

namespace vortixa::overlay {

/// Whether the capture a card belongs to is still the latest; an empty function means the card has no capture.
using CaptureIsCurrent = std::function<bool()>;

/// Where a result card appears.
enum class CardPlacement {
    WhereTheStrokeWas,  ///< the overlay stays where the stroke placed it (the recognition's cards)
    UnderPointer,       ///< on the display under the pointer (a failed action's card, which may come much later)
};

/// What the gesture pipeline shows: the trail while a stroke is drawn, then a result card. Any thread; every call
/// returns at once and the work happens on the main thread, so neither the capture path nor an action ever waits
/// for a window or a page.
class ResultDisplay {
public:
    virtual ~ResultDisplay() = default;

    /// One capture progress record, shown in arrival order. `include_points` false sends an empty point list (the
    /// trail is off) while the overlay is still placed and shown.
    virtual void show_progress(CapturePhase phase, std::vector<gesture::GesturePoint> points, bool include_points) = 0;

    /// Shows `card` if `is_current` still holds and no stroke is in progress when the main thread gets to it; the
    /// overlay hides 1.8 s later.
    virtual void show_card(GestureHudEvent card, CardPlacement placement, CaptureIsCurrent is_current) = 0;
};

}  // namespace vortixa::overlay
