#pragma once

#include "linux/gesture_pipeline.h"
#include "shell/desktop_shell.h"

#include <cstdio>

namespace vortixa::linux_backend {

/// An event bus for the program without windows: each event becomes one line "event {name} {compact JSON}" on
/// standard output, written on the main thread in the order of the calls.
class LoggingEventBus final : public shell::EventBus {
public:
    explicit LoggingEventBus(shell::MainThread& main_thread, std::FILE* out = stdout)
        : m_main_thread(main_thread), m_out(out) {}

    void emit(const std::string& event, const shell::Json& payload) override;

private:
    shell::MainThread& m_main_thread;
    std::FILE* m_out;
};

/// The pipeline's display without an overlay window: progress becomes "gesture-progress" events (points in screen
/// coordinates) and HUD cards "gesture-hud" events, with the overlay's rules — a card is dropped when its capture
/// is no longer the latest or a stroke is in progress. Main-thread work only.
class LoggingPipelineDisplay final : public PipelineDisplay {
public:
    LoggingPipelineDisplay(shell::MainThread& main_thread, shell::EventBus& events)
        : m_main_thread(main_thread), m_events(events) {}

    void present(const input::GestureProgressEvent& event, bool include_points) override;
    void show_hud_in_place(overlay::GestureHudEvent event, overlay::CaptureIsCurrent is_current) override;
    void show_hud_for_capture(overlay::GestureHudEvent event, overlay::CaptureIsCurrent is_current) override;

private:
    shell::MainThread& m_main_thread;
    shell::EventBus& m_events;
    bool m_stroke_active = false;  // main thread only
};

}  // namespace vortixa::linux_backend
