#pragma once

#include "actions/action.h"
#include "config/app_config.h"
#include "gesture/failure_feedback.h"
#include "gesture/gesture_point.h"
#include "gesture/recognition_trace.h"
#include "gesture/recognizer.h"
#include "input/capture_token.h"
#include "shell/desktop_shell.h"
#include "shell/guarded.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace vortixa::gesture {

/// One finished gesture stroke on its way from the capture dispatcher to the recognition worker.
struct StrokeItem {
    std::vector<GesturePoint> points;
    input::CaptureToken token;
};

/// The unbounded first-in first-out stroke queue between the dispatcher and the worker. Any thread.
class StrokeQueue {
public:
    /// Queues a stroke; false (and nothing queued) once the queue is closed.
    bool push(StrokeItem item);
    /// Waits for the next stroke. After `close`, hands out what is still queued, then answers nothing.
    std::optional<StrokeItem> pop();
    /// The sending side is done: the worker finishes the queued strokes and exits.
    void close();

private:
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<StrokeItem> m_items;
    bool m_closed = false;
};

/// The success card of an accepted gesture.
struct SuccessCard {
    std::string title;     ///< the binding's name
    std::string subtitle;  ///< "Match: {p}%" in the interface language
    actions::Action action;
    std::optional<double> score;
    double confidence = 0.0;
};

/// The result panel (HUD) of the overlay, implemented over the main thread. Both calls post a job and return at
/// once; the job shows the card only if `token` is still current and no stroke is in progress, and then schedules
/// the overlay to hide 1.8 s later. Called from the recognition worker.
class ResultPanel {
public:
    virtual ~ResultPanel() = default;
    /// Status "success", with the card's title, subtitle, action, score and confidence.
    virtual void show_success(const SuccessCard& card, const input::CaptureToken& token) = 0;
    /// Status "info": `title` only; no subtitle, action or score, confidence 0.
    virtual void show_hint(const std::string& title, const input::CaptureToken& token) = 0;
};

/// What an accepted gesture runs.
struct AcceptedGesture {
    std::string binding_name;
    actions::Action action;
    std::optional<double> score;
    double confidence = 0.0;
    input::CaptureToken token;
};

/// Starts the bound action on a thread of its own and returns at once, so that a long action never delays the
/// next stroke. If the action fails, that thread shows an "error" card titled with the binding name, the error
/// text as subtitle, with the gesture's action, score, confidence and token.
class ActionStarter {
public:
    virtual ~ActionStarter() = default;
    virtual void start(AcceptedGesture gesture) = 0;
};

/// What the recognition worker talks to. Everything must outlive the worker.
struct RecognitionWorkerContext {
    shell::Guarded<config::AppConfig>& config;  ///< read for a copy and for the language, never held while matching
    shell::EventBus& events;                    ///< "gesture-captured"
    ResultPanel& panel;
    ActionStarter& actions;
    gesture_diagnostics::TraceSink& traces;
    FailureFeedback& feedback;
};

inline constexpr char GESTURE_CAPTURED_EVENT[] = "gesture-captured";

/// The hint shown after the third rejection in a row, in the interface language.
std::string failure_hint(config::AppLanguage language);
/// "Match: {p}%" (or its Chinese form), p = confidence x 100 without decimals.
std::string match_subtitle(double confidence, config::AppLanguage language);

/// Recognizes one stroke and delivers every outcome: the trace, "gesture-captured", the success card and the
/// action, or on rejection the failure count and, when it is due, the hint.
void process_stroke(const StrokeItem& item, RecognitionWorkerContext& context);

/// Processes strokes in arrival order until the queue is closed and drained.
void run_recognition_worker(StrokeQueue& queue, RecognitionWorkerContext& context);

/// Runs `run_recognition_worker` on a new thread named "gesture-recognition". The queue and everything the context
/// refers to must outlive the thread; join it after closing the queue. Throws std::system_error when the thread
/// cannot be started.
std::thread start_recognition_worker(std::shared_ptr<StrokeQueue> queue, RecognitionWorkerContext context);

}  // namespace vortixa::gesture
