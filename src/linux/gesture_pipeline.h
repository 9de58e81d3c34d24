#pragma once

#include "actions/action_execution.h"
#include "actions/gesture_action_starter.h"
#include "gesture/failure_feedback.h"
#include "gesture/recognition_trace.h"
#include "gesture/recognition_worker.h"
#include "input/capture_dispatcher.h"
#include "input/global_listener.h"
#include "overlay/gesture_hud_event.h"
#include "overlay/overlay_controller.h"
#include "shell/app_state.h"
#include "shell/desktop_shell.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace vortixa::linux_backend {

class SyntheticClickLedger;
class X11ClickReplayer;
class X11MouseListener;

/// Where the gesture pipeline's visible output goes: the overlay window in the desktop application (over
/// `overlay::OverlayController`), the log in the headless program. Every call returns at once; the work happens
/// on the main thread.
class PipelineDisplay : public input::ProgressPresenter {
public:
    /// A card of the recognition worker (success or hint), shown where the stroke placed the overlay, if
    /// `is_current` still holds and no stroke is in progress when the main thread gets to it.
    virtual void show_hud_in_place(overlay::GestureHudEvent event, overlay::CaptureIsCurrent is_current) = 0;
    /// The error card of a failed action, on the display under the pointer, with the same conditions.
    virtual void show_hud_for_capture(overlay::GestureHudEvent event, overlay::CaptureIsCurrent is_current) = 0;
};

/// What the pipeline is built from; the references must outlive it.
struct GesturePipelineSetup {
    std::shared_ptr<shell::AppState> state;
    shell::EventBus& events;  ///< "gesture-captured"
    PipelineDisplay& display;
    /// What accepted gestures run their actions with.
    std::shared_ptr<const actions::ActionServices> actions;
    /// `is_vortixa_self_active`: the settings window is frontmost and visible while gesture editing is on. Must
    /// never wait. Empty: Vortixa has no window that could be frontmost.
    std::function<bool(const std::optional<std::string>& frontmost, bool gesture_editing)> self_active;
    /// The X display; empty means the environment's DISPLAY.
    std::string display_name;
};

/// The whole road of a gesture on X11 (`start_global_listener`): the X11 listener and click replayer, the capture
/// state machine, the dispatcher "gesture-dispatch", the recognition worker "gesture-recognition" with its trace
/// writer and failure feedback, and one action thread per accepted gesture. The frontmost-application tracker must
/// be started before (exclusions read its cache).
class GesturePipeline {
public:
    explicit GesturePipeline(GesturePipelineSetup setup);
    /// Stops the listener and lets the queued strokes finish; running actions keep their own threads.
    ~GesturePipeline();
    GesturePipeline(const GesturePipeline&) = delete;
    GesturePipeline& operator=(const GesturePipeline&) = delete;

private:
    class ResultPanel;
    struct DisplayHandle;

    std::shared_ptr<SyntheticClickLedger> m_ledger;
    std::shared_ptr<X11ClickReplayer> m_replayer;
    std::unique_ptr<X11MouseListener> m_listener;
    std::unique_ptr<ResultPanel> m_panel;
    std::shared_ptr<DisplayHandle> m_error_cards;
    std::unique_ptr<actions::GestureActionStarter> m_actions;
    std::unique_ptr<gesture_diagnostics::TraceWriter> m_traces;
    gesture::FailureFeedback m_feedback;
    std::unique_ptr<input::GlobalListener> m_global;
};

}  // namespace vortixa::linux_backend
