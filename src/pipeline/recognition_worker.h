#pragma once

#include "actions/action.h"
#include "common/blocking_queue.h"
#include "common/event_bus.h"
#include "common/guarded.h"
#include "config/app_config.h"
#include "gesture/gesture_point.h"
#include "gesture_diagnostics/recognition_trace.h"
#include "input/capture_token.h"
#include "overlay/result_display.h"
#include "recognition/failed_stroke.h"
#include "recognition/failure_feedback.h"
#include "recognition/matcher_cache.h"
#include "recognition/recognizer.h"

#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace vortixa::pipeline {

/// One finished gesture stroke on its way from the capture dispatcher to the recognition worker.
struct StrokeItem {
    std::vector<gesture::GesturePoint> points;
    input::CaptureToken token;
    /// The desktop entry of the application the stroke was drawn over; none when unknown.
    std::optional<std::string> application = std::nullopt;
};

/// The unbounded first-in first-out stroke queue between the dispatcher and the worker. Any thread.
using StrokeQueue = BlockingQueue<StrokeItem>;

/// What an accepted gesture runs: the binding's action, or its override for the application it was drawn over.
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
    Guarded<config::AppConfig>& config;  ///< read for a copy and for the language, never held while matching
    EventBus& events;                    ///< "gesture-captured"
    overlay::ResultDisplay& display;     ///< the success card and the hint, where the stroke was
    ActionStarter& actions;
    gesture_diagnostics::TraceSink& traces;
    recognition::FailureFeedback& feedback;
    recognition::LastFailedStroke& failed_strokes;  ///< the settings page's offer to add a rejected stroke as a sample
};

inline constexpr char GESTURE_CAPTURED_EVENT[] = "gesture-captured";

/// The hint shown after the third rejection in a row, in the interface language: its title, and the advice under
/// it (the same in every language: a lower precision, or the stroke as another sample).
std::string failure_hint(config::AppLanguage language);
std::string failure_advice(config::AppLanguage language);
/// The card of a stroke rejected as ambiguous, naming the two bindings that came too close, best first:
/// "Too close: “A” or “B”" in the interface language, and what to do about it.
std::string ambiguity_title(const std::string& first, const std::string& second, config::AppLanguage language);
std::string ambiguity_subtitle(config::AppLanguage language);
/// "Match: {p}%" (or its Chinese form), p = confidence x 100 without decimals.
std::string match_subtitle(double confidence, config::AppLanguage language);

/// Recognizes one stroke and delivers every outcome: the trace, "gesture-captured", the success card and the
/// action, or on rejection the failure count and a card: for an ambiguous stroke the two gestures that competed,
/// otherwise the hint when it is due. An accepted stroke clears the remembered failed stroke; a rejection that
/// offers its stroke (`recognition::failed_stroke_offer`) replaces it before "gesture-captured" tells the pages.
void process_stroke(const StrokeItem& item, RecognitionWorkerContext& context);
/// The same with templates prepared in `matchers`, kept from stroke to stroke while the configuration is unchanged.
void process_stroke(const StrokeItem& item, RecognitionWorkerContext& context, recognition::MatcherCache& matchers);

/// Processes strokes in arrival order until the queue is closed and drained.
void run_recognition_worker(StrokeQueue& queue, RecognitionWorkerContext& context);

/// Runs `run_recognition_worker` on a new thread named "gesture-recognition". The queue and everything the context
/// refers to must outlive the thread; join it after closing the queue. Throws std::system_error when the thread
/// cannot be started.
std::thread start_recognition_worker(std::shared_ptr<StrokeQueue> queue, RecognitionWorkerContext context);

}  // namespace vortixa::pipeline
