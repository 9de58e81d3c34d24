#include "overlay/overlay_controller.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace vortixa::overlay {
namespace {

bool is_stroke_start(CapturePhase phase) { return phase == CapturePhase::Start || phase == CapturePhase::DrawStart; }
bool is_stroke_finish(CapturePhase phase) {
    return phase == CapturePhase::End || phase == CapturePhase::Cancel || phase == CapturePhase::DrawExit;
}
/// Whether a trail update `phase` may join the waiting record of phase `earlier`: the start or an update of the same
/// stroke.
bool joins_stroke(CapturePhase phase, CapturePhase earlier) {
    if (phase == CapturePhase::Update)
        return earlier == CapturePhase::Start || earlier == CapturePhase::Update;
    if (phase == CapturePhase::DrawUpdate)
        return earlier == CapturePhase::DrawStart || earlier == CapturePhase::DrawUpdate;
    return false;
}

}  // namespace

Result<OverlayPlacement> initial_overlay_placement(DisplayQuery& display_query) {
    const auto displays = VORTIXA_TRY(display_query.displays());
    return initial_placement(displays);
}

std::optional<Rect> OverlayController::active_monitor_frame() {
    auto displays = m_services.displays.displays();
    if (!displays || displays->empty())
        return std::nullopt;
    if (auto pointer = m_services.displays.pointer_location())
        return frame_at(*displays, *pointer);
    return displays->front().frame;
}

OverlayPlacement OverlayController::placement_under_pointer() {
    auto displays = m_services.displays.displays();
    if (!displays || displays->empty())
        return {kFallbackFrame, kFallbackFrame};
    const Rect& first = displays->front().frame;
    // Without a pointer reading, the first display (which holds its own top-left corner).
    return placement_at(*displays, m_services.displays.pointer_location().value_or(Point{first.x, first.y}));
}

void OverlayController::show_now(const OverlayPlacement& placement) {
    ++m_lifecycle.generation;
    const bool exists = m_services.window.exists();
    const Rect covered = exists ? m_services.window.cover(placement) : placement.area;
    const Point origin{covered.x, covered.y};
    m_origin.set({origin.x, origin.y});
    m_card_display = relative_to(placement.home, origin);
    if (exists)
        show_front();
}

void OverlayController::show_front() { m_services.window.show_front(); }

void OverlayController::emit_progress(CapturePhase phase, const std::vector<gesture::GesturePoint>& points) {
    json::Json list = json::Json::array();
    for (const auto& point : points)
        list.push_back({{"x", point.x}, {"y", point.y}});
    m_services.events.emit("gesture-progress", {{"phase", capture_phase_name(phase)}, {"points", std::move(list)}});
}

void OverlayController::handle_progress(CapturePhase phase, const std::vector<gesture::GesturePoint>& points,
                                        bool include_points) {
    if (is_stroke_start(phase)) {
        m_lifecycle.stroke_active = true;
        ++m_lifecycle.generation;
        std::optional<OverlayPlacement> placement;
        if (!points.empty()) {
            if (auto displays = m_services.displays.displays(); displays && !displays->empty())
                placement = placement_at(*displays, {points.front().x, points.front().y});
        }
        if (placement) {
            show_now(*placement);
        } else if (m_services.window.exists()) {
            ++m_lifecycle.generation;
            show_front();
        }
        if (phase == CapturePhase::DrawStart) {
            // The display the drawing begins on; a pointer reading may be older than the stroke (Wayland's is
            // the overlay's last).
            auto shown =
                m_services.toolbar.show(placement ? std::optional<Rect>(placement->home) : active_monitor_frame());
            if (!shown)
                std::fprintf(stderr, "Vortixa could not show the drawing toolbar: %s\n", shown.error().message.c_str());
        }
    }

    std::vector<gesture::GesturePoint> relative;
    if (include_points) {
        const auto origin = m_origin.get();
        relative.reserve(points.size());
        for (const auto& point : points)
            relative.push_back({point.x - origin.x, point.y - origin.y});
    }
    emit_progress(phase, relative);

    if (is_stroke_finish(phase)) {
        m_lifecycle.stroke_active = false;
        hide_after(kHideAfterStroke);
        if (phase == CapturePhase::DrawExit)
            m_services.toolbar.hide();
    }
}

void OverlayController::hide_after(std::chrono::milliseconds delay) {
    // Takes a generation of its own, which also voids any earlier hide. If this hide gets 8 and a
    // show then makes it 9, the job finds 9 instead of 8 and does nothing.
    const std::uint64_t scheduled = ++m_lifecycle.generation;
    // The job uses this controller when the delay ends, so the controller must outlive the jobs it
    // has posted.
    m_services.delayed_jobs.post_after(delay, [this, scheduled] {
        if (m_lifecycle.generation.load() == scheduled && !m_lifecycle.stroke_active.load())
            m_services.window.hide();
    });
}

void OverlayController::show_hud(GestureHudEvent event, CaptureIsCurrent is_current, bool move_to_pointer) {
    // The display under the pointer is read when the job runs: display queries belong to the main thread.
    m_services.main_thread.post([this, event = std::move(event), is_current = std::move(is_current), move_to_pointer] {
        if (is_current && !is_current())
            return;  // a newer capture has begun: this card is stale
        if (m_lifecycle.stroke_active.load())
            return;
        if (move_to_pointer)
            show_now(placement_under_pointer());
        auto card = to_json(event);
        if (m_card_display)
            card["display"] = {{"x", m_card_display->x},
                               {"y", m_card_display->y},
                               {"width", m_card_display->width},
                               {"height", m_card_display->height}};
        m_services.events.emit("gesture-hud", card);
        hide_after(card_display_time(event));
    });
}

void OverlayController::show_progress(CapturePhase phase, std::vector<gesture::GesturePoint> points,
                                      bool include_points) {
    {
        std::lock_guard lock(m_progress_mutex);
        auto& waiting = m_waiting_progress;
        const bool drain_posted = !waiting.empty();
        if (drain_posted && joins_stroke(phase, waiting.back().phase) &&
            waiting.back().include_points == include_points) {
            auto& joined = waiting.back().points;
            joined.insert(joined.end(), points.begin(), points.end());
            return;
        }
        if (phase == CapturePhase::Start) {
            // Strokes that began and ended while the main thread was busy would only flash: the new one replaces
            // them. Records before the first waiting start finish a stroke already shown and stay.
            const auto first_start = std::find_if(waiting.begin(), waiting.end(), [](const ProgressRecord& record) {
                return record.phase == CapturePhase::Start;
            });
            waiting.erase(std::remove_if(first_start, waiting.end(),
                                         [](const ProgressRecord& record) { return is_gesture_phase(record.phase); }),
                          waiting.end());
        }
        waiting.push_back({phase, std::move(points), include_points});
        if (drain_posted)
            return;
    }
    m_services.main_thread.post([this] { handle_waiting_progress(); });
}

void OverlayController::handle_waiting_progress() {
    std::vector<ProgressRecord> records;
    {
        std::lock_guard lock(m_progress_mutex);
        // Takes the whole list under a short lock and handles it outside, so the capture path does
        // not wait for window work. The emptied list makes the next record post a new job.
        records.swap(m_waiting_progress);
    }
    for (const auto& record : records)
        handle_progress(record.phase, record.points, record.include_points);
}

void OverlayController::show_card(GestureHudEvent card, CardPlacement placement, CaptureIsCurrent is_current) {
    show_hud(std::move(card), std::move(is_current), placement == CardPlacement::UnderPointer);
}

void OverlayController::show_hud_for_capture(GestureHudEvent event, CaptureIsCurrent is_current) {
    show_hud(std::move(event), std::move(is_current), true);
}

void OverlayController::show_hud_in_place(GestureHudEvent event, CaptureIsCurrent is_current) {
    show_hud(std::move(event), std::move(is_current), false);
}

void OverlayController::stop_screen_drawing() {
    m_lifecycle.stroke_active = false;
    emit_progress(CapturePhase::DrawExit, {});
    m_services.main_thread.post([this] { m_services.toolbar.hide(); });
    hide_after(kHideAfterStroke);
}

void OverlayController::clear_screen_drawing() { emit_progress(CapturePhase::DrawClear, {}); }

void OverlayController::undo_screen_drawing() {
    // A drawing phase of its own for the page, though no capture makes it.
    m_services.events.emit("gesture-progress", {{"phase", "draw-undo"}, {"points", json::Json::array()}});
}

void OverlayController::set_drawing_pen(const DrawingPen& pen) {
    m_services.events.emit("drawing-pen", {{"colour", pen.colour}, {"width", pen.width}});
}

}  // namespace vortixa::overlay
