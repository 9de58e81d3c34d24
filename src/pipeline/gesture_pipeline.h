#pragma once

#include "actions/action_execution.h"
#include "common/event_bus.h"
#include "gesture_diagnostics/recognition_trace.h"
#include "input/mouse_listener.h"
#include "input/stroke_capture.h"
#include "overlay/result_display.h"
#include "pipeline/gesture_action_starter.h"
#include "pipeline/recognition_worker.h"
#include "platform/frontmost_application.h"
#include "recognition/failure_feedback.h"
#include "shell/app_state.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace vortixa::pipeline {

/// What the pipeline is built from. The references must outlive the pipeline.
struct GesturePipelineSetup {
    std::shared_ptr<shell::AppState> state;
    EventBus& events;  ///< "gesture-captured"
    overlay::ResultDisplay& display;
    /// What accepted gestures run their actions with.
    std::shared_ptr<const actions::ActionServices> actions;
    /// The backend's input source, driven by the listener thread.
    input::MouseEventSource& source;
    /// Plays presses that never became strokes back as plain clicks.
    std::shared_ptr<input::ClickReplayer> replayer;
    /// The owners of the windows under the pointer and the application in focus (for a window not resolved), for
    /// exclusions and `self_active`; null or "unknown": nothing is excluded.
    std::shared_ptr<const platform::ApplicationFocus> focus;
    /// For a press whose window is not resolved: the settings window is frontmost and visible while gesture editing
    /// is on. Must never wait. Empty: Vortixa has no window that could be frontmost.
    std::function<bool(const std::optional<std::string>& frontmost, bool gesture_editing)> self_active;
};

/// The whole road of a gesture: the listener thread feeding the capture state machine, the dispatcher
/// "gesture-dispatch", the recognition worker "gesture-recognition" with its trace writer and failure feedback,
/// and one action thread per accepted gesture.
class GesturePipeline {
public:
    /// Starts the worker, the dispatcher and then the listener. A thread that cannot be started stops and joins
    /// those already running and throws std::runtime_error naming what could not start.
    explicit GesturePipeline(GesturePipelineSetup setup);
    /// Stops the listener, lets the dispatcher and the worker finish what is queued, and joins all three. Running
    /// actions keep their own threads.
    ~GesturePipeline();
    GesturePipeline(const GesturePipeline&) = delete;
    GesturePipeline& operator=(const GesturePipeline&) = delete;

    /// The capture counter shared by every CaptureToken.
    const std::shared_ptr<input::CaptureCounter>& counter() const { return m_counter; }

private:
    void stop();

    std::shared_ptr<input::CaptureQueue> m_captures = std::make_shared<input::CaptureQueue>();
    std::shared_ptr<StrokeQueue> m_strokes = std::make_shared<StrokeQueue>();
    std::shared_ptr<input::CaptureCounter> m_counter = std::make_shared<input::CaptureCounter>(0);
    GestureActionStarter m_actions;
    std::unique_ptr<gesture_diagnostics::TraceWriter> m_traces;
    recognition::FailureFeedback m_feedback;
    std::thread m_worker;
    std::thread m_dispatcher;
    std::jthread m_listener;
};

}  // namespace vortixa::pipeline
