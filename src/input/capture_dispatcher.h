#pragma once

#include "gesture/recognition_worker.h"
#include "input/capture_token.h"
#include "input/stroke_capture.h"

#include <functional>
#include <memory>
#include <string_view>
#include <thread>

namespace vortixa::input {

/// Shows capture progress: the overlay's progress handler, which places and shows the overlay, emits
/// "gesture-progress" (points relative to the overlay, or none when `include_points` is off) and schedules the
/// hides. Called from the dispatcher thread, in capture order; implementations post to the main thread and return
/// at once.
class ProgressPresenter {
public:
    virtual ~ProgressPresenter() = default;
    virtual void present(const GestureProgressEvent& event, bool include_points) = 0;
};

/// What the dispatcher talks to; everything must outlive the dispatcher thread.
struct DispatcherPorts {
    /// Appends one line to "debug.log" (the dispatcher may touch the disk; the listener never does).
    std::function<void(std::string_view)> debug_log;
    /// The gesture trigger's showTrail setting, read without waiting for the configuration lock.
    std::function<bool()> show_trail;
    ProgressPresenter& progress;
    gesture::StrokeQueue& strokes;
    /// The capture counter of every CaptureToken; grows by one at each stroke start and cancel.
    std::shared_ptr<CaptureCounter> counter;
};

/// Handles one capture message: stamps finished strokes with a token and queues them for recognition, logs input
/// states and phases, invalidates outstanding tokens when a stroke starts or is cancelled, and presents progress.
void dispatch_capture_output(CaptureOutput output, DispatcherPorts& ports);

/// Dispatches until the capture queue is closed and drained, then closes the stroke queue.
void run_capture_dispatcher(CaptureQueue& captures, DispatcherPorts& ports);

/// Runs `run_capture_dispatcher` on a new thread named "gesture-dispatch". Throws std::system_error when the
/// thread cannot be started.
std::thread start_capture_dispatcher(std::shared_ptr<CaptureQueue> captures, DispatcherPorts ports);

}  // namespace vortixa::input
