/*
 * Routes capture messages, in queue order, to recognition, the debug log and the progress
 * presenter. One thread both advances the shared counter and stamps strokes with it, so a stroke's
 * token holds the count as of the messages before it.
 */
#include "input/capture_dispatcher.h"

#include "common/thread_name.h"

#include <string>

namespace vortixa::input {

namespace {

bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

bool invalidates_tokens(std::string_view phase) {
    return phase == kPhaseStart || phase == kPhaseCancel || phase == kPhaseDrawStart || phase == kPhaseDrawExit;
}

bool is_logged_phase(std::string_view phase) {
    return phase == kPhaseStart || phase == kPhaseEnd || phase == kPhaseCancel || phase == kPhaseDrawStart ||
           phase == kPhaseDrawEnd || phase == kPhaseDrawExit;
}

}  // namespace

void dispatch_capture_output(CaptureOutput output, DispatcherPorts& ports) {
    if (auto* stroke = std::get_if<FinishedStroke>(&output)) {
        // If a start raised the counter from 4 to 5, this stroke gets 5 and stays current until
        // another invalidating phase makes it 6.
        ports.strokes.push(
            gesture::StrokeItem{std::move(stroke->points), CaptureToken{ports.counter, ports.counter->load()}});
        return;
    }
    auto& event = std::get<GestureProgressEvent>(output);
    // This test must precede the "input-" one, which would also match the interrupted prefix and
    // log it without the added text.
    if (starts_with(event.phase, kPhaseInputInterruptedPrefix)) {
        ports.debug_log(event.phase + "; cancelled stroke and re-enabled listener");
        return;
    }
    if (starts_with(event.phase, "input-")) {
        ports.debug_log(event.phase);
        return;
    }
    // Older tokens become stale before the new phase is presented.
    if (invalidates_tokens(event.phase))
        ports.counter->fetch_add(1);
    if (is_logged_phase(event.phase))
        ports.debug_log("capture phase: " + event.phase + ", points=" + std::to_string(event.points.size()));
    // Drawing phases carry their points whatever show_trail would answer; it is not even called
    // for them.
    const bool include_points = starts_with(event.phase, "draw-") || ports.show_trail();
    ports.progress.present(event, include_points);
}

void run_capture_dispatcher(CaptureQueue& captures, DispatcherPorts& ports) {
    while (auto output = captures.pop())
        dispatch_capture_output(std::move(*output), ports);
    // No stroke can follow once the loop ends, so the consumer may drain the queue and stop.
    ports.strokes.close();
}

std::thread start_capture_dispatcher(std::shared_ptr<CaptureQueue> captures, DispatcherPorts ports) {
    return std::thread([captures = std::move(captures), ports = std::move(ports)]() mutable {
        set_current_thread_name("gesture-dispatch");
        run_capture_dispatcher(*captures, ports);
    });
}

}  // namespace vortixa::input
