/*
 * Takes capture messages one at a time, in queue order, and routes them to recognition, the log
 * and the display. A finished stroke is queued with a token holding the counter's present value,
 * and progress events that start or abandon a stroke raise that counter, which outdates earlier
 * tokens. When the capture queue ends, the stroke queue is closed behind it.
 */
#include "pipeline/capture_dispatcher.h"

#include "common/thread_name.h"

#include <string>

namespace vortixa::pipeline {

namespace {

bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// The end phase is left out, because raising the counter there could outdate the token of the very
// stroke that has just finished.
bool invalidates_tokens(std::string_view phase) {
    return phase == input::kPhaseStart || phase == input::kPhaseCancel || phase == input::kPhaseDrawStart ||
           phase == input::kPhaseDrawExit;
}

bool is_logged_phase(std::string_view phase) {
    return phase == input::kPhaseStart || phase == input::kPhaseEnd || phase == input::kPhaseCancel ||
           phase == input::kPhaseDrawStart || phase == input::kPhaseDrawEnd || phase == input::kPhaseDrawExit;
}

}  // namespace

void dispatch_capture_output(input::CaptureOutput output, DispatcherPorts& ports) {
    if (auto* stroke = std::get_if<input::FinishedStroke>(&output)) {
        ports.strokes.push(
            pipeline::StrokeItem{std::move(stroke->points), input::CaptureToken{ports.counter, ports.counter->load()}});
        return;
    }
    auto& event = std::get<input::GestureProgressEvent>(output);
    if (starts_with(event.phase, input::kPhaseInputInterruptedPrefix)) {
        ports.debug_log(event.phase + "; cancelled stroke and re-enabled listener");
        return;
    }
    // Input states stop here: they are logged, but neither raise the counter nor reach the
    // display.
    if (starts_with(event.phase, "input-")) {
        ports.debug_log(event.phase);
        return;
    }
    // Raised before the progress is shown, so a card still waiting from an earlier capture is
    // already stale when the new stroke appears.
    if (invalidates_tokens(event.phase))
        ports.counter->fetch_add(1);
    if (is_logged_phase(event.phase))
        ports.debug_log("capture phase: " + event.phase + ", points=" + std::to_string(event.points.size()));
    // Drawing phases carry their points whatever the trail setting says, since the points are the
    // drawing itself.
    const bool include_points = starts_with(event.phase, "draw-") || ports.show_trail();
    // The phase and points are moved away here, so every other use of the event must come before.
    ports.display.show_progress(std::move(event.phase), std::move(event.points), include_points);
}

void run_capture_dispatcher(input::CaptureQueue& captures, DispatcherPorts& ports) {
    while (auto output = captures.pop())
        dispatch_capture_output(std::move(*output), ports);
    // Closed only after the last capture message is handled, so no finished stroke is pushed to a
    // closed queue.
    ports.strokes.close();
}

std::thread start_capture_dispatcher(std::shared_ptr<input::CaptureQueue> captures, DispatcherPorts ports) {
    return std::thread([captures = std::move(captures), ports = std::move(ports)]() mutable {
        set_current_thread_name("gesture-dispatch");
        run_capture_dispatcher(*captures, ports);
    });
}

}  // namespace vortixa::pipeline
