/*
 * Turns finished strokes into visible results: a loop on the worker thread pops strokes from the
 * queue, matches each against a private copy of the configuration, and passes the outcome to the
 * display, the action starter, the trace sink, the event bus and the failure bookkeeping. An
 * accepted stroke returns early from `process_stroke`; whatever runs after that point handles
 * rejections. The template cache belongs to the loop and is handed down by reference, so it
 * carries over from one stroke to the next.
 */
#include "pipeline/recognition_worker.h"

#include "common/thread_name.h"
#include "config/application_scope.h"
#include "recognition/match_json.h"

#include <chrono>
#include <cstdio>

namespace vortixa::pipeline {

using recognition::capture_event_json;
using recognition::DEFAULT_MATCH_THRESHOLD;
using recognition::GestureCaptureEvent;
using recognition::REASON_NO_CANDIDATES;
using recognition::SymbolMatchResult;

namespace {

// The token is captured by value, so the check stays usable after the stroke item is gone and
// answers for the moment it is called, not for the moment the card was queued.
overlay::CaptureIsCurrent is_current(const input::CaptureToken& token) {
    return [token] { return token.is_current(); };
}

// The names of the two bindings an ambiguous rejection could not tell apart, best first; empty for any other
// result.
std::vector<std::string> competing_names(const SymbolMatchResult& result, const config::AppConfig& config) {
    // The size check protects the indexing of the first two candidates below.
    if (result.rejected_reason != recognition::REASON_AMBIGUOUS || result.top_candidates.size() < 2)
        return {};
    std::vector<std::string> names;
    for (std::size_t index = 0; index < 2; ++index) {
        for (const auto& binding : config.bindings) {
            if (binding.id == result.top_candidates[index].binding_id) {
                names.push_back(binding.name);
                break;
            }
        }
    }
    // A candidate whose id has no binding in `config` adds no name. Returning nothing then keeps
    // the result at exactly two names or none, which `process_stroke` relies on when it reads
    // `competing[0]` and `competing[1]`.
    if (names.size() < 2)
        return {};
    return names;
}

}  // namespace

// English leaves the switch and shares the final return, so a value outside the listed languages
// also gets the English text.
std::string failure_hint(config::AppLanguage language) {
    switch (language) {
    case config::AppLanguage::Zh: return "连续未识别";
    case config::AppLanguage::ZhTw: return "連續未辨識";
    case config::AppLanguage::En: break;
    }
    return "Several gestures were not recognized";
}

std::string failure_advice(config::AppLanguage language) {
    switch (language) {
    case config::AppLanguage::Zh: return "可调低识别精度，或将该笔画添加为样本";
    case config::AppLanguage::ZhTw: return "可調低辨識精準度，或將該筆畫新增為樣本";
    case config::AppLanguage::En: break;
    }
    return "Lower the precision, or add the stroke as a sample";
}

std::string ambiguity_title(const std::string& first, const std::string& second, config::AppLanguage language) {
    switch (language) {
    case config::AppLanguage::Zh: return "太相近：“" + first + "”或“" + second + "”";
    case config::AppLanguage::ZhTw: return "太相近：「" + first + "」或「" + second + "」";
    case config::AppLanguage::En: break;
    }
    return "Too close: “" + first + "” or “" + second + "”";
}

std::string ambiguity_subtitle(config::AppLanguage language) {
    switch (language) {
    case config::AppLanguage::Zh: return "请画得更有区别，或重新录制其中一个";
    case config::AppLanguage::ZhTw: return "請畫得更有區別，或重新錄製其中一個";
    case config::AppLanguage::En: break;
    }
    return "Draw it more distinctly, or re-record one of them";
}

// "%.0f" rounds instead of cutting off: a confidence of 0.876 becomes 87.6 and reads "88%". Both
// Chinese forms use the same wording, so the one test for English is enough.
std::string match_subtitle(double confidence, config::AppLanguage language) {
    char percent[64];
    std::snprintf(percent, sizeof percent, "%.0f", confidence * 100.0);
    if (language == config::AppLanguage::En)
        return std::string("Match: ") + percent + "%";
    return std::string("匹配度：") + percent + "%";
}

// Starts with an empty cache, so templates are prepared anew on every call; the worker loop uses
// the other overload to avoid that.
void process_stroke(const StrokeItem& item, RecognitionWorkerContext& context) {
    recognition::MatcherCache matchers;
    process_stroke(item, context, matchers);
}

void process_stroke(const StrokeItem& item, RecognitionWorkerContext& context, recognition::MatcherCache& matchers) {
    const auto started = std::chrono::steady_clock::now();

    SymbolMatchResult result;
    std::vector<std::string> competing;
    std::optional<recognition::FailedStroke> offer;
    // The empty optional is the fallback of the read, which lets the code below tell an unreadable
    // configuration from a readable one.
    auto snapshot = context.config.read_or(std::optional<config::AppConfig>{},
                                           [](const config::AppConfig& c) { return std::optional(c); });
    if (snapshot) {
        // The snapshot is moved into the cache, so from here on the configuration must be read
        // through `matchers.config()`.
        const auto& matcher = matchers.matcher_for(std::move(*snapshot));
        const config::AppConfig& config = matchers.config();
        result = matcher.recognize(item.points, item.application);
        competing = competing_names(result, config);
        // Without an offer, a rejected stroke leaves an earlier remembered one in place.
        offer = recognition::failed_stroke_offer(result, config, item.points);
    } else {
        // With no match set, this result takes the ordinary rejection path: it is traced, reported
        // and counted, but `competing` and `offer` stay empty.
        result.rejected_reason = kPoisonedLockMessage;
        result.match_threshold = DEFAULT_MATCH_THRESHOLD;
    }
    snapshot.reset();
    // A second read with its own fallback, so the cards have a language even when the snapshot
    // failed. It may see a newer configuration than the one just matched against.
    const auto language =
        context.config.read_or(config::AppLanguage::En, [](const config::AppConfig& c) { return c.language; });

    // Covers copying the configuration and preparing templates as well as matching, so the first
    // stroke after a configuration change can report a longer time. Delivery is not included.
    const auto recognition_time = std::chrono::steady_clock::now() - started;

    if (result.matched) {
        const config::GestureBinding& binding = *result.matched;
        // The card and the accepted gesture use `chosen` before the trace outcome takes it by
        // move, so nothing may read it after the trace call.
        config::ChosenAction chosen = config::action_for_application(binding, item.application);
        context.feedback.register_acceptance();
        context.failed_strokes.clear();
        // The card is queued first, so that an error card of the action always follows it; then the action
        // starts, before the trace and the pages' event, which only the overlay and the disk wait for.
        context.display.show_card(overlay::GestureHudEvent{overlay::CardStatus::Success, binding.name,
                                                           match_subtitle(result.confidence, language), chosen.action,
                                                           result.score, result.confidence},
                                  overlay::CardPlacement::WhereTheStrokeWas, is_current(item.token));
        context.actions.start(
            AcceptedGesture{binding.name, chosen.action, result.score, result.confidence, item.token});
        context.traces.record(item.points, result, recognition_time,
                              gesture_diagnostics::TraceOutcome{item.application, std::move(chosen)});
        context.events.emit(GESTURE_CAPTURED_EVENT,
                            capture_event_json(GestureCaptureEvent{binding.name, true, std::nullopt, result.score,
                                                                   result.confidence, std::nullopt}));
        return;
    }

    // A rejection still records the application, but no chosen action, since no binding was
    // accepted.
    context.traces.record(item.points, result, recognition_time,
                          gesture_diagnostics::TraceOutcome{item.application, std::nullopt});
    // Remembered before the event, so that a page asking on "gesture-captured" finds it.
    if (offer)
        context.failed_strokes.remember(std::move(*offer));

    // The fallback serves the readable message alone; the event's own reason field gets
    // `result.rejected_reason` unchanged and stays empty when there is none.
    const std::string reason = result.rejected_reason.value_or(REASON_NO_CANDIDATES);
    context.events.emit(
        GESTURE_CAPTURED_EVENT,
        capture_event_json(GestureCaptureEvent{std::nullopt, false, "Gesture not recognized: " + reason, result.score,
                                               result.confidence, result.rejected_reason, competing}));
    // Registered before the cards are chosen, so ambiguous strokes count towards the run of
    // rejections too. If the hint falls due on an ambiguous stroke, the ambiguity card is shown
    // and the hint is not.
    const bool hint_due = context.feedback.register_rejection();
    if (!competing.empty())
        // Naming the two gestures says what to change, which the general hint cannot; it takes the hint's place.
        context.display.show_card(
            overlay::GestureHudEvent{overlay::CardStatus::Info, ambiguity_title(competing[0], competing[1], language),
                                     ambiguity_subtitle(language), std::nullopt, std::nullopt, 0.0},
            overlay::CardPlacement::WhereTheStrokeWas, is_current(item.token));
    else if (hint_due)
        context.display.show_card(overlay::GestureHudEvent{overlay::CardStatus::Info, failure_hint(language),
                                                           failure_advice(language), std::nullopt, std::nullopt, 0.0},
                                  overlay::CardPlacement::WhereTheStrokeWas, is_current(item.token));
}

void run_recognition_worker(StrokeQueue& queue, RecognitionWorkerContext& context) {
    recognition::MatcherCache matchers;
    // `pop` yields an empty optional once the queue is closed and drained, which ends the loop;
    // closing alone does not discard waiting strokes.
    while (auto item = queue.pop())
        process_stroke(*item, context, matchers);
}

std::thread start_recognition_worker(std::shared_ptr<StrokeQueue> queue, RecognitionWorkerContext context) {
    // The lambda shares ownership of the queue, but the copied context still holds references to
    // the caller's objects. It is `mutable` because the worker takes the context by non-const
    // reference.
    return std::thread([queue = std::move(queue), context]() mutable {
        set_current_thread_name("gesture-recognition");
        run_recognition_worker(*queue, context);
    });
}

}  // namespace vortixa::pipeline
