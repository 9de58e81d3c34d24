/*
 * Reports gesture progress and HUD cards as events through tasks posted to the main thread. The
 * display's task first updates or tests the stroke flag, then emits on the bus; with the logging
 * bus, that posts a second task, which prints.
 */
#include "linux/gesture_pipeline_log.h"

namespace vortixa::linux_backend {

void LoggingEventBus::emit(const std::string& event, const shell::Json& payload) {
    // The payload is turned into text before posting, so the task owns all it needs and refers to
    // neither the caller's payload nor this bus.
    m_main_thread.post([out = m_out, line = "event " + event + " " + payload.dump()] {
        std::fprintf(out, "%s\n", line.c_str());
        std::fflush(out);
    });
}

void LoggingPipelineDisplay::present(const input::GestureProgressEvent& event, bool include_points) {
    shell::Json points = shell::Json::array();
    if (include_points)
        for (const auto& point : event.points)
            points.push_back({{"x", point.x}, {"y", point.y}});
    m_main_thread.post([this, phase = event.phase, points = std::move(points)] {
        if (phase == "start" || phase == "draw-start")
            m_stroke_active = true;
        else if (phase == "end" || phase == "cancel" || phase == "draw-exit")
            m_stroke_active = false;
        m_events.emit("gesture-progress", {{"phase", phase}, {"points", points}});
    });
}

void LoggingPipelineDisplay::show_hud_in_place(overlay::GestureHudEvent event, overlay::CaptureIsCurrent is_current) {
    m_main_thread.post([this, event = std::move(event), is_current = std::move(is_current)] {
        // Tested when the task runs, not when the card is requested, so a "draw-start" posted just
        // before still suppresses it. An empty is_current counts as current.
        if ((is_current && !is_current()) || m_stroke_active)
            return;
        m_events.emit("gesture-hud", overlay::to_json(event));
    });
}

void LoggingPipelineDisplay::show_hud_for_capture(overlay::GestureHudEvent event,
                                                  overlay::CaptureIsCurrent is_current) {
    show_hud_in_place(std::move(event), std::move(is_current));
}

}  // namespace vortixa::linux_backend
