#pragma once

#include "input/capture_token.h"
#include "input/stroke_capture.h"
#include "overlay/result_display.h"
#include "pipeline/recognition_worker.h"

#include <functional>
#include <memory>
#include <string_view>
#include <thread>

namespace vortixa::pipeline {

/// What the dispatcher talks to; everything must outlive the dispatcher thread.
struct DispatcherPorts {
    /// Appends one line to "debug.log" (the dispatcher may touch the disk; the listener never does).
    std::function<void(std::string_view)> debug_log;
    /// The gesture trigger's showTrail setting, read without waiting for the configuration lock.
    std::function<bool()> show_trail;
    /// Where progress is shown: the overlay places itself, draws the trail (no points when the trail is off) and
    /// schedules its hides.
    overlay::ResultDisplay& display;
    pipeline::StrokeQueue& strokes;
    /// The capture counter of every input::CaptureToken; grows by one at each stroke start and cancel.
    std::shared_ptr<input::CaptureCounter> counter;
};

/// Handles one capture message: stamps finished strokes with a token and queues them for recognition, logs input
/// states and phases, invalidates outstanding tokens when a stroke starts or is cancelled, and presents progress.
void dispatch_capture_output(input::CaptureOutput output, DispatcherPorts& ports);

/// Dispatches until the capture queue is closed and drained, then closes the stroke queue.
void run_capture_dispatcher(input::CaptureQueue& captures, DispatcherPorts& ports);

/// Runs `run_capture_dispatcher` on a new thread named "gesture-dispatch". Throws std::system_error when the
/// thread cannot be started.
std::thread start_capture_dispatcher(std::shared_ptr<input::CaptureQueue> captures, DispatcherPorts ports);

}  // namespace vortixa::pipeline
