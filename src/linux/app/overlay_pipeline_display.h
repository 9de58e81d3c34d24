#pragma once

#include "linux/gesture_pipeline.h"
#include "overlay/overlay_controller.h"
#include "shell/desktop_shell.h"

namespace vortixa::linux_app {

/// The gesture pipeline's output on the overlay window: progress records are queued for the main thread in
/// arrival order (the capture path never waits for it), HUD cards go to the overlay's own any-thread calls.
class OverlayPipelineDisplay final : public linux_backend::PipelineDisplay {
public:
    OverlayPipelineDisplay(shell::MainThread& main_thread, overlay::OverlayController& overlay)
        : m_main_thread(main_thread), m_overlay(overlay) {}

    void present(const input::GestureProgressEvent& event, bool include_points) override {
        m_main_thread.post([&overlay = m_overlay, event, include_points] {
            overlay.handle_progress(event.phase, event.points, include_points);
        });
    }

    void show_hud_in_place(overlay::GestureHudEvent event, overlay::CaptureIsCurrent is_current) override {
        m_overlay.show_hud_in_place(std::move(event), std::move(is_current));
    }

    void show_hud_for_capture(overlay::GestureHudEvent event, overlay::CaptureIsCurrent is_current) override {
        m_overlay.show_hud_for_capture(std::move(event), std::move(is_current));
    }

private:
    shell::MainThread& m_main_thread;
    overlay::OverlayController& m_overlay;
};

}  // namespace vortixa::linux_app
