/*
 * Takes capture messages off one queue on a single thread and routes each one: finished strokes go
 * to the recognition queue with a token, input notes go to the log, and phases go to the display.
 * The shared counter ties the branches together, since a phase that bumps it outdates the tokens
 * stamped before.
 */
#include "pipeline/capture_dispatcher.h"

#include "common/thread_name.h"

#include <string>

namespace vortixa::pipeline {

namespace {

bool invalidates_tokens(CapturePhase phase) {
    return phase == CapturePhase::Start || phase == CapturePhase::Cancel || phase == CapturePhase::DrawStart ||
           phase == CapturePhase::DrawExit;
}

bool is_logged_phase(CapturePhase phase) {
    return phase == CapturePhase::Start || phase == CapturePhase::End || phase == CapturePhase::Cancel ||
           phase == CapturePhase::DrawStart || phase == CapturePhase::DrawEnd || phase == CapturePhase::DrawExit;
}

}  // namespace

void dispatch_capture_output(input::CaptureOutput output, DispatcherPorts& ports) {
    if (auto* stroke = std::get_if<input::FinishedStroke>(&output)) {
        // The token holds the count at this moment: a stroke stamped at 7 goes stale when the next
        // start makes it 8.
        ports.strokes.push(pipeline::StrokeItem{std::move(stroke->points),
                                                input::CaptureToken{ports.counter, ports.counter->load()},
                                                std::move(stroke->application)});
        return;
    }
    auto& event = std::get<input::GestureProgressEvent>(output);
    if (event.phase == CapturePhase::InputInterrupted) {
        ports.debug_log(input::phase_text(event) + "; cancelled stroke and re-enabled listener");
        return;
    }
    if (is_input_note(event.phase)) {
        ports.debug_log(input::phase_text(event));
        return;
    }
    // Bumped before the progress is shown, so results of the earlier capture are already stale
    // when the new phase reaches the display.
    if (invalidates_tokens(event.phase))
        ports.counter->fetch_add(1);
    // The point count has to be read here, before the points are moved into show_progress.
    if (is_logged_phase(event.phase))
        ports.debug_log("capture phase: " + input::phase_text(event) +
                        ", points=" + std::to_string(event.points.size()));
    // Drawing phases keep their points whatever the trail setting says.
    const bool include_points = is_drawing_phase(event.phase) || ports.show_trail();
    ports.display.show_progress(event.phase, std::move(event.points), include_points);
}

void run_capture_dispatcher(input::CaptureQueue& captures, DispatcherPorts& ports) {
    while (auto output = captures.pop())
        dispatch_capture_output(std::move(*output), ports);
    // This thread is the one that pushes strokes here, so closing after the loop cannot cut off a
    // queued capture.
    ports.strokes.close();
}

std::thread start_capture_dispatcher(std::shared_ptr<input::CaptureQueue> captures, DispatcherPorts ports) {
    return std::thread([captures = std::move(captures), ports = std::move(ports)]() mutable {
        set_current_thread_name("gesture-dispatch");
        run_capture_dispatcher(*captures, ports);
    });
}

}  // namespace vortixa::pipeline
