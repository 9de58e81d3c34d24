#pragma once

#include "gesture/recognition_worker.h"
#include "input/capture_dispatcher.h"
#include "input/mouse_listener.h"
#include "input/stroke_capture.h"

#include <functional>
#include <memory>
#include <string_view>
#include <thread>

namespace vortixa::input {

/// Everything the gesture pipeline is built from. The references must outlive the GlobalListener.
struct GlobalListenerSetup {
    MouseEventSource& source;
    std::shared_ptr<CaptureContext> capture_context;
    /// Writes one line to standard error (the listener's waiting message).
    std::function<void(std::string_view)> report;
    std::function<void(std::string_view)> debug_log;
    std::function<bool()> show_trail;
    ProgressPresenter& progress;
    gesture::RecognitionWorkerContext recognition;
};

/// The running pipeline: the listener thread, the dispatcher "gesture-dispatch" and the recognition worker
/// "gesture-recognition", joined by the capture queue and the stroke queue.
class GlobalListener {
public:
    /// Starts the worker, the dispatcher and then the listener. A thread that cannot be started is fatal:
    /// throws std::runtime_error with "could not start gesture recognition worker" or "could not start gesture
    /// dispatcher".
    explicit GlobalListener(GlobalListenerSetup setup);
    /// Stops the listener, lets the dispatcher and the worker finish what is queued, and joins all three.
    ~GlobalListener();
    GlobalListener(const GlobalListener&) = delete;
    GlobalListener& operator=(const GlobalListener&) = delete;

    /// The capture counter shared by every CaptureToken.
    const std::shared_ptr<CaptureCounter>& counter() const { return m_counter; }

private:
    std::shared_ptr<CaptureQueue> m_captures = std::make_shared<CaptureQueue>();
    std::shared_ptr<gesture::StrokeQueue> m_strokes = std::make_shared<gesture::StrokeQueue>();
    std::shared_ptr<CaptureCounter> m_counter = std::make_shared<CaptureCounter>(0);
    std::thread m_worker;
    std::thread m_dispatcher;
    std::jthread m_listener;
};

/// Starts the gesture pipeline (see GlobalListener).
std::unique_ptr<GlobalListener> start_global_listener(GlobalListenerSetup setup);

}  // namespace vortixa::input
