#pragma once

#include "common/display.h"
#include "common/event_bus.h"
#include "common/main_thread.h"
#include "overlay/drawing_toolbar.h"
#include "overlay/gesture_hud_event.h"
#include "overlay/overlay_services.h"
#include "overlay/result_display.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace vortixa::overlay {

/// The overlay's show/hide generation and its stroke-in-progress flag. Any thread may read and bump them.
struct OverlayLifecycle {
    std::atomic<std::uint64_t> generation{0};
    std::atomic<bool> stroke_active{false};
};

/// The top-left corner of the overlay's current placement, shared by the capture path and the main thread.
class OverlayOrigin {
public:
    void set(gesture::GesturePoint origin) {
        std::lock_guard lock(m_mutex);
        m_origin = origin;
    }
    gesture::GesturePoint get() const {
        std::lock_guard lock(m_mutex);
        return m_origin;
    }

private:
    mutable std::mutex m_mutex;
    gesture::GesturePoint m_origin;
};

inline constexpr std::chrono::milliseconds kHideAfterStroke{950};

/// The overlay's first placement: over every display, at home on the primary display, else the first display,
/// else `kFallbackFrame`. A failed display query is the error. Main thread.
Result<OverlayPlacement> initial_overlay_placement(DisplayQuery& displays);

/// The native side of the overlay: placement over the desktop with the card on the display of the stroke (or
/// under the pointer), the "gesture-progress" and "gesture-hud" events, the drawing toolbar's show and hide, and
/// the generation-checked delayed hide.
class OverlayController final : public ResultDisplay {
public:
    struct Services {
        MainThread& main_thread;
        DelayedJobs& delayed_jobs;
        EventBus& events;
        DisplayQuery& displays;
        OverlayWindow& window;
        overlay::DrawingToolbar& toolbar;
    };

    explicit OverlayController(Services services) : m_services(services) {}

    /// Handles one capture progress record, in arrival order. Main thread. `include_points` false sends an empty
    /// point list (the trail is off) while the overlay is still placed and shown.
    void handle_progress(CapturePhase phase, const std::vector<gesture::GesturePoint>& points, bool include_points);

    /// Queues `handle_progress` for the main thread. Any thread. While the main thread has not yet taken the
    /// records queued before (it is busy), a trail update joins the start or update waiting before it and a new
    /// stroke drops the finished strokes still waiting, so that a busy main thread never makes the capture path's
    /// records pile up.
    void show_progress(CapturePhase phase, std::vector<gesture::GesturePoint> points, bool include_points) override;

    /// `show_hud_in_place` or `show_hud_for_capture`, as `placement` says. Any thread.
    void show_card(GestureHudEvent card, CardPlacement placement, CaptureIsCurrent is_current) override;

    /// Schedules a hide of the overlay after `delay` that acts only if no show or newer hide happened meanwhile
    /// and no stroke is in progress. Any thread.
    void hide_after(std::chrono::milliseconds delay);

    /// Shows `event` with its card on the display under the pointer, if its capture is still current and no stroke is
    /// in progress at the moment the main thread runs it; hides it after `card_display_time`. Any thread.
    void show_hud_for_capture(GestureHudEvent event, CaptureIsCurrent is_current);

    /// The recognition worker's HUD: the same checks, but the overlay stays where the stroke placed it, with the
    /// card on the display where the stroke began. Any thread.
    void show_hud_in_place(GestureHudEvent event, CaptureIsCurrent is_current);

    /// A "success" card with only `title` on the display under the pointer. Any thread.
    void show_success_hud(std::string title) { show_hud_for_capture(success_hud(std::move(title)), {}); }

    /// Leaves screen-drawing mode: clears the stroke flag, dissolves the strokes ("draw-exit"), hides the
    /// toolbar and hides the overlay 950 ms later. Any thread.
    void stop_screen_drawing();

    /// Erases the drawn strokes and stays in drawing mode ("draw-clear"). Any thread.
    void clear_screen_drawing();
    /// Takes back the last drawn stroke ("draw-undo"). Any thread.
    void undo_screen_drawing();
    /// Strokes drawn from now on take `pen` ("drawing-pen"); those on the screen keep theirs. Any thread.
    void set_drawing_pen(const DrawingPen& pen);

    /// The display frame under the pointer (the first display when the pointer cannot be read). Main thread.
    std::optional<Rect> active_monitor_frame();

    OverlayLifecycle& lifecycle() { return m_lifecycle; }
    OverlayOrigin& origin() { return m_origin; }

private:
    void show_now(const OverlayPlacement& placement);
    OverlayPlacement placement_under_pointer();
    void show_front();
    void emit_progress(CapturePhase phase, const std::vector<gesture::GesturePoint>& points);
    void show_hud(GestureHudEvent event, CaptureIsCurrent is_current, bool move_to_pointer);
    void handle_waiting_progress();

    struct ProgressRecord {
        CapturePhase phase = CapturePhase::Cancel;
        std::vector<gesture::GesturePoint> points;
        bool include_points = true;
    };

    Services m_services;
    OverlayLifecycle m_lifecycle;
    OverlayOrigin m_origin;
    /// The display the card goes on, relative to the overlay's top-left corner; none before the first placement.
    /// Main thread.
    std::optional<Rect> m_card_display;
    std::mutex m_progress_mutex;
    std::vector<ProgressRecord> m_waiting_progress;  // under m_progress_mutex; a drain job is posted while non-empty
};

}  // namespace vortixa::overlay
