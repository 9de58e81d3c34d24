/*
 * Tests the path of one finished stroke through recognition. process_stroke matches it against the
 * configured bindings, records a trace, updates the remembered failed stroke, emits an event,
 * shows a card where one is due and hands an accepted gesture to the action starter. The fixture
 * replaces the outer ends with recorders and keeps one matcher cache across strokes, since edits,
 * failure counts and remembered strokes all depend on what came before. The last tests cover the
 * texts, the worker thread draining its queue, and the capture token that tells whether a card is
 * still current.
 */
#include "pipeline/recognition_worker.h"

#include "config/default_presets.h"
#include "gesture/stroke_normalization.h"
#include "support/fake_result_display.h"
#include "support/stroke_generators.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>

namespace vortixa::pipeline {
namespace {

using gesture::GesturePoint;
using recognition::FailureFeedback;
using recognition::SymbolMatchResult;

using Json = nlohmann::ordered_json;

struct RecordingEvents : EventBus {
    // Payloads are copied as ordered JSON, so a test can compare the order of the keys as well as
    // their values.
    std::vector<std::pair<std::string, Json>> emitted;
    void emit(const std::string& event, const Json& payload) override { emitted.emplace_back(event, payload); }
};

using testing::RecordingResultDisplay;

// Records the gesture and runs nothing, so a test can read the result as soon as process returns.
struct RecordingActions : ActionStarter {
    std::vector<AcceptedGesture> started;
    void start(AcceptedGesture gesture) override { started.push_back(std::move(gesture)); }
};

struct RecordingTraces : gesture_diagnostics::TraceSink {
    // Keeps the number of raw points rather than the points, next to the full match result;
    // outcomes gets one entry for the same call, so equal indexes belong to one stroke.
    std::vector<std::pair<std::size_t, SymbolMatchResult>> recorded;
    std::vector<gesture_diagnostics::TraceOutcome> outcomes;
    void record(const std::vector<GesturePoint>& points, const SymbolMatchResult& result,
                std::chrono::nanoseconds duration, const gesture_diagnostics::TraceOutcome& outcome) override {
        EXPECT_GE(duration.count(), 0);
        recorded.emplace_back(points.size(), result);
        outcomes.push_back(outcome);
    }
};

const testing::Stroke kVee = testing::polyline_stroke({{100, 100}, {160, 220}, {220, 100}});
// Resembles nothing in vee_config, so it serves as the stroke that gets rejected there.
const testing::Stroke kCircle = testing::arc_stroke({300, 300}, 100, 100, 0, 350);

// The action binding_for gives a circle, read back from it so the expectation follows the helper.
actions::Action circle_action() { return testing::binding_for("circle-id", kCircle).action; }

// A single binding whose template is made from kVee itself, so drawing kVee matches at 100%.
config::AppConfig vee_config(config::AppLanguage language = config::AppLanguage::En) {
    config::AppConfig config;
    config.language = language;
    auto binding = testing::binding_for("vee-id", kVee);
    binding.name = "New Tab";
    binding.action = actions::Action{actions::ActionType::SendShortcut, "Ctrl+T"};
    config.bindings.push_back(binding);
    return config;
}

class RecognitionWorkerTest : public ::testing::Test {
protected:
    // Takes the configuration as a parameter so that a derived fixture can run the same setup with
    // other bindings.
    explicit RecognitionWorkerTest(config::AppConfig config = vee_config()) : state(std::move(config)) {}

    /// As the worker thread does: one matcher cache for every stroke.
    void process(const testing::Stroke& points, std::optional<std::string> application = std::nullopt) {
        process_stroke(StrokeItem{points, token(), std::move(application)}, context, matchers);
    }

    // Takes the counter's present value, so the token is current until a test advances the
    // counter.
    input::CaptureToken token() { return input::CaptureToken{counter, counter->load()}; }

    Guarded<config::AppConfig> state;
    RecordingEvents events;
    RecordingResultDisplay display;
    RecordingActions actions;
    RecordingTraces traces;
    FailureFeedback feedback;
    recognition::LastFailedStroke failed_strokes;
    // Built from the members above it, so they must stay declared first. The tests read the same
    // objects after the worker has written to them.
    RecognitionWorkerContext context{state, events, display, actions, traces, feedback, failed_strokes};
    recognition::MatcherCache matchers;
    std::shared_ptr<input::CaptureCounter> counter = std::make_shared<input::CaptureCounter>(7);
};

TEST_F(RecognitionWorkerTest, AcceptedGestureAnnouncesShowsAndStartsTheAction) {
    process(kVee);

    ASSERT_EQ(traces.recorded.size(), 1u);
    EXPECT_EQ(traces.recorded[0].first, kVee.size());
    ASSERT_EQ(events.emitted.size(), 1u);
    EXPECT_EQ(events.emitted[0].first, "gesture-captured");
    // Compared as text, which pins the key order and the null fields. Score and confidence are
    // taken from the trace, so the event must carry the very numbers that were traced.
    EXPECT_EQ(events.emitted[0].second.dump(), R"({"matchedBinding":"New Tab","ok":true,"message":null,"score":)" +
                                                   Json(*traces.recorded[0].second.score).dump() + R"(,"confidence":)" +
                                                   Json(traces.recorded[0].second.confidence).dump() +
                                                   R"(,"rejectedReason":null})");

    const auto successes = display.cards(overlay::CardStatus::Success);
    ASSERT_EQ(successes.size(), 1u);
    const auto& [card, placement, card_is_current] = successes[0];
    EXPECT_EQ(card.title, "New Tab");
    EXPECT_EQ(card.subtitle, "Match: 100%");
    ASSERT_TRUE(card.action.has_value());
    EXPECT_EQ(card.action->text, "Ctrl+T");
    EXPECT_EQ(placement, overlay::CardPlacement::WhereTheStrokeWas);
    EXPECT_TRUE(card_is_current());
    // The counter goes from 7 to 8 while the card's token keeps 7.
    counter->fetch_add(1);  // the next stroke starts: the card is stale
    EXPECT_FALSE(card_is_current());

    ASSERT_EQ(actions.started.size(), 1u);
    EXPECT_EQ(actions.started[0].binding_name, "New Tab");
    EXPECT_EQ(actions.started[0].action, *card.action);
    // The starter gets the same counter object, not a copy of its value, so an error card shown
    // later can still turn stale.
    EXPECT_EQ(actions.started[0].token.counter, counter);
    EXPECT_TRUE(display.cards(overlay::CardStatus::Info).empty());
}

// The application the stroke was drawn over picks the action (its override, else the binding's own), and a gesture
// limited to other applications is not a candidate there; the trace says where it was drawn and what ran.
TEST_F(RecognitionWorkerTest, TheApplicationUnderTheStrokeChoosesTheActionAndTheCandidates) {
    const actions::Action new_tab{actions::ActionType::SendShortcut, "Ctrl+T"};
    const actions::Action terminal_tab{actions::ActionType::SendShortcut, "Ctrl+Shift+T"};
    {
        // The block ends the lock before the first stroke is processed, because process_stroke
        // needs the configuration itself.
        auto config = state.lock();
        ASSERT_TRUE(config.has_value());
        (**config).bindings[0].action_overrides.push_back(
            {{"org.gnome.Terminal.desktop", "xterm.desktop"}, terminal_tab});
        auto circle = testing::binding_for("circle-id", kCircle);
        circle.name = "Browser circle";
        // Outside this application, or when the application is unknown, the circle is not a
        // candidate at all.
        circle.only_in_applications = {"firefox.desktop"};
        (**config).bindings.push_back(circle);
    }
    struct Case {
        const testing::Stroke* stroke;
        std::optional<std::string> application;
        // Empty when the stroke must be rejected and nothing may run.
        std::optional<actions::Action> ran;
        // Position in the binding's action_overrides, or empty when the binding's own action ran.
        std::optional<std::size_t> override_index;
    };
    // The V has an override for two terminals and falls back to its own action elsewhere, also
    // when the application is unknown. The circle is accepted in one application only, so the same
    // drawing is rejected in the last two rows.
    const Case cases[] = {
        {&kVee, std::nullopt, new_tab, std::nullopt},
        {&kVee, "firefox.desktop", new_tab, std::nullopt},
        {&kVee, "XTerm.desktop", terminal_tab, 0},  // applications compare without ASCII case, as exclusions do
        {&kCircle, "firefox.desktop", circle_action(), std::nullopt},
        {&kCircle, "xterm.desktop", std::nullopt, std::nullopt},
        {&kCircle, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.application.value_or("(unknown)") + (c.stroke == &kVee ? " V" : " circle"));
        // Recorders that expect one entry are emptied for each case. The display keeps its cards,
        // which is why the success card is read with back().
        actions.started.clear();
        traces.outcomes.clear();
        process(*c.stroke, c.application);
        ASSERT_EQ(traces.outcomes.size(), 1u);
        // The trace keeps the application as it was reported, so XTerm.desktop stays in that
        // spelling although it matched xterm.desktop.
        EXPECT_EQ(traces.outcomes[0].application, c.application);
        if (!c.ran) {
            EXPECT_TRUE(actions.started.empty());
            EXPECT_FALSE(traces.outcomes[0].action.has_value());
            continue;
        }
        ASSERT_EQ(actions.started.size(), 1u);
        EXPECT_EQ(actions.started[0].action, *c.ran);
        ASSERT_TRUE(traces.outcomes[0].action.has_value());
        EXPECT_EQ(traces.outcomes[0].action->action, *c.ran);
        EXPECT_EQ(traces.outcomes[0].action->override_index, c.override_index);
        EXPECT_EQ(display.cards(overlay::CardStatus::Success).back().card.action, c.ran);
    }
}

// The worker keeps its prepared templates between strokes: an edit made between two strokes must still count.
TEST_F(RecognitionWorkerTest, EditsBetweenStrokesTakeEffectAtTheNextStroke) {
    // Fills the matcher cache with the V template, so the edit below has something outdated to
    // replace.
    process(kVee);
    {
        auto config = state.lock();
        ASSERT_TRUE(config.has_value());
        auto& binding = (**config).bindings[0];
        binding.name = "Circle";
        // The binding keeps its id while its template changes, so templates remembered by id alone
        // would still match the V.
        binding.symbol_template = testing::binding_for("circle-id", kCircle).symbol_template;
    }
    process(kVee);
    process(kCircle);
    const auto successes = display.cards(overlay::CardStatus::Success);
    // Three strokes give two successes: the V before the edit and the circle after it. The V in
    // between is rejected.
    ASSERT_EQ(successes.size(), 2u);
    EXPECT_EQ(successes[0].card.title, "New Tab");
    EXPECT_EQ(successes[1].card.title, "Circle");
    ASSERT_EQ(traces.recorded.size(), 3u);
    EXPECT_TRUE(traces.recorded[1].second.rejected_reason.has_value()) << "the V was re-recorded as a circle";
}

TEST_F(RecognitionWorkerTest, RejectionAnnouncesTheReasonAndTheThirdInARowShowsTheHintOnce) {
    // Four rejections in a row: the third shows the hint and the fourth must not repeat it, which
    // leaves one card in all.
    for (int i = 0; i < 4; ++i)
        process(kCircle);
    ASSERT_EQ(events.emitted.size(), 4u);
    const Json& payload = events.emitted[0].second;
    EXPECT_EQ(payload["matchedBinding"], nullptr);
    EXPECT_EQ(payload["ok"], false);
    EXPECT_EQ(payload["message"], "Gesture not recognized: low-confidence");
    EXPECT_EQ(payload["rejectedReason"], "low-confidence");
    EXPECT_TRUE(payload["score"].is_number());
    const auto hints = display.cards(overlay::CardStatus::Info);
    ASSERT_EQ(hints.size(), 1u);
    EXPECT_EQ(hints[0].card.title, "Several gestures were not recognized");
    EXPECT_EQ(hints[0].card.subtitle, "Lower the precision, or add the stroke as a sample");
    EXPECT_TRUE(actions.started.empty());

    // An acceptance starts the count again: three more rejections show the hint again.
    process(kVee);
    // This point and the next circle make two rejections since the accepted V, so the number of
    // hints stays at one; the circle after the check is the third and brings it to two.
    process({{1, 1}});  // too short counts as well
    process(kCircle);
    EXPECT_EQ(display.cards(overlay::CardStatus::Info).size(), 1u);
    process(kCircle);
    EXPECT_EQ(display.cards(overlay::CardStatus::Info).size(), 2u);
}

TEST_F(RecognitionWorkerTest, RemembersTheLastOfferedRejectionUntilAGestureIsAccepted) {
    // What a page asking on "gesture-captured" would find.
    std::vector<std::optional<recognition::FailedStroke>> seen_at_event;
    struct Events : EventBus {
        recognition::LastFailedStroke& remembered;
        std::vector<std::optional<recognition::FailedStroke>>& seen;
        Events(recognition::LastFailedStroke& r, std::vector<std::optional<recognition::FailedStroke>>& s)
            : remembered(r), seen(s) {}
        // Reads the remembered stroke during the event. The worker must therefore update it before
        // emitting, or a listener that asks at once would get the previous offer.
        void emit(const std::string&, const Json&) override { seen.push_back(remembered.current()); }
    } watching{failed_strokes, seen_at_event};
    // Differs from the fixture's context in the event bus alone, so traces and the remembered
    // stroke can still be read from the fixture.
    RecognitionWorkerContext watched{state, watching, display, actions, traces, feedback, failed_strokes};
    auto run = [&](const testing::Stroke& points) { process_stroke(StrokeItem{points, token()}, watched); };

    // Two V's with a flat bottom, rejected yet close to the sharp V.
    const testing::Stroke squared = testing::polyline_stroke({{100, 100}, {110, 210}, {210, 210}, {220, 100}});
    const testing::Stroke flatter = testing::polyline_stroke({{100, 100}, {105, 200}, {215, 200}, {220, 100}});

    // A circle, rejected too, is too far from the V to be one: nothing is offered.
    run(kCircle);
    ASSERT_EQ(traces.recorded.back().second.rejected_reason, "low-confidence");
    // A rejection by itself does not make an offer; the stroke must also come near enough to a
    // binding.
    EXPECT_EQ(failed_strokes.current(), std::nullopt);

    run(squared);
    ASSERT_EQ(traces.recorded.back().second.rejected_reason, "low-confidence");
    // A copy, kept to compare with what is remembered after the later strokes.
    const auto first = failed_strokes.current();
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->binding_id, "vee-id");
    EXPECT_EQ(first->binding_name, "New Tab");
    // The offer carries the confidence of the best candidate, which here is the V.
    EXPECT_EQ(first->confidence, traces.recorded.back().second.top_candidates.at(0).confidence);
    // Both forms are kept: the points as drawn, and a version resampled to the fixed count.
    EXPECT_EQ(first->stroke.raw_points, squared);
    EXPECT_EQ(first->stroke.normalized_points.size(), gesture::RESAMPLE_COUNT);
    EXPECT_EQ(seen_at_event.back(), first);

    // A stroke with nothing to offer leaves the last offer as it was; the next offer replaces it.
    run({{1, 1}});
    EXPECT_EQ(failed_strokes.current(), first);
    run(kCircle);
    EXPECT_EQ(failed_strokes.current(), first);
    run(flatter);
    ASSERT_TRUE(failed_strokes.current().has_value());
    EXPECT_EQ(failed_strokes.current()->stroke.raw_points, flatter);
    // The serial tells two offers apart even when they name the same binding.
    EXPECT_NE(failed_strokes.current()->serial, first->serial);

    run(kVee);
    // Accepting a gesture clears the offer, and does so before the event goes out, as the next
    // check shows.
    EXPECT_EQ(failed_strokes.current(), std::nullopt);
    EXPECT_EQ(seen_at_event.back(), std::nullopt);
}

// The preset V beside a sharp V recorded by the user: a V drawn between them cannot be told apart.
config::AppConfig two_vees_config() {
    auto config = config::default_app_config(config::AppLanguage::En);
    // The right arm is much longer than the left one, unlike a symmetrical V, so the two templates
    // stay distinct while leaving room for a stroke between them.
    auto mine = testing::binding_for("my-v", testing::polyline_stroke({{100, 100}, {160, 160}, {340, 60}}));
    mine.name = "My V";
    config.bindings.push_back(mine);
    return config;
}

class AmbiguousStrokeTest : public RecognitionWorkerTest {
protected:
    // Hands its own configuration to the base fixture, so the context there already refers to both
    // V bindings.
    AmbiguousStrokeTest() : RecognitionWorkerTest(two_vees_config()) {}
    // Its right arm is longer than its left, but less so than in My V, which puts it between the
    // two templates.
    const testing::Stroke drawn_vee = testing::polyline_stroke({{50, 120}, {109, 184}, {230, 60}});
};

TEST_F(AmbiguousStrokeTest, NamesTheTwoGesturesThatCompetedInTheEventAndOnACard) {
    process(drawn_vee);
    ASSERT_EQ(traces.recorded.at(0).second.rejected_reason, "ambiguous-candidates");
    const Json& payload = events.emitted.at(0).second;
    EXPECT_EQ(payload["message"], "Gesture not recognized: ambiguous-candidates");
    // Names both bindings, the preset one first; the card title below uses the same order.
    EXPECT_EQ(payload["competingBindings"], Json::array({"V Gesture (New Tab)", "My V"}));

    const auto cards = display.cards(overlay::CardStatus::Info);
    ASSERT_EQ(cards.size(), 1u);
    EXPECT_EQ(cards[0].card.title, "Too close: “V Gesture (New Tab)” or “My V”");
    EXPECT_EQ(cards[0].card.subtitle, "Draw it more distinctly, or re-record one of them");
    EXPECT_FALSE(cards[0].card.action.has_value());
    EXPECT_EQ(cards[0].placement, overlay::CardPlacement::WhereTheStrokeWas);
    EXPECT_TRUE(cards[0].is_current());
    EXPECT_TRUE(actions.started.empty());

    // Every ambiguous stroke says so; it stands in for the hint of the third rejection in a row.
    process(drawn_vee);
    process(drawn_vee);
    // One card for each of the three strokes. The third rejection in a row would otherwise have
    // brought the general hint, which the loop below rules out.
    EXPECT_EQ(display.cards(overlay::CardStatus::Info).size(), 3u);
    for (const auto& card : display.cards(overlay::CardStatus::Info))
        EXPECT_NE(card.card.title, "Several gestures were not recognized");
    // Other rejections carry no competing bindings.
    process(kCircle);
    // The key is absent, not null, so a listener has to test for its presence.
    EXPECT_FALSE(events.emitted.back().second.contains("competingBindings"));
}

TEST_F(AmbiguousStrokeTest, OffersNoStrokeThatTwoGesturesCompetedFor) {
    process(drawn_vee);
    ASSERT_EQ(traces.recorded.at(0).second.rejected_reason, "ambiguous-candidates");
    // With two bindings competing there is no single one to add the stroke to, so nothing is
    // remembered.
    EXPECT_EQ(failed_strokes.current(), std::nullopt);
}

TEST_F(RecognitionWorkerTest, DamagedConfigurationLockRejectsWithoutMatching) {
    // Throwing while the lock is held marks the guarded value as damaged. The lock lives inside
    // the try block, so it is released during unwinding, before the handler runs.
    try {
        auto lock = state.lock();
        ASSERT_TRUE(lock.has_value());
        throw std::runtime_error("failed while holding the configuration");
    } catch (const std::runtime_error&) {
    }
    ASSERT_TRUE(state.is_damaged());

    process(kVee);
    // Matching is skipped, but the stroke still takes the usual way of a rejection: it is traced,
    // announced with the reason in the message, and starts no action.
    ASSERT_EQ(traces.recorded.size(), 1u);
    const SymbolMatchResult& result = traces.recorded[0].second;
    EXPECT_EQ(result.rejected_reason, "poisoned lock: another task failed inside");
    // The configuration cannot be read, so the result carries a threshold that does not come from
    // it, along with zero confidence and no candidates.
    EXPECT_EQ(result.match_threshold, 0.75);
    EXPECT_EQ(result.confidence, 0.0);
    EXPECT_TRUE(result.top_candidates.empty());
    EXPECT_EQ(events.emitted[0].second["message"], "Gesture not recognized: poisoned lock: another task failed inside");
    EXPECT_TRUE(actions.started.empty());
}

// Zh and ZhTw differ in wording and quotation marks, so both are checked for the texts that name a
// problem.
TEST(RecognitionWorkerTexts, HintAndSubtitleFollowTheLanguage) {
    EXPECT_EQ(failure_hint(config::AppLanguage::Zh), "连续未识别");
    EXPECT_EQ(failure_hint(config::AppLanguage::ZhTw), "連續未辨識");
    EXPECT_EQ(failure_advice(config::AppLanguage::Zh), "可调低识别精度，或将该笔画添加为样本");
    EXPECT_EQ(failure_advice(config::AppLanguage::ZhTw), "可調低辨識精準度，或將該筆畫新增為樣本");
    EXPECT_EQ(ambiguity_title("A", "B", config::AppLanguage::Zh), "太相近：“A”或“B”");
    EXPECT_EQ(ambiguity_title("A", "B", config::AppLanguage::ZhTw), "太相近：「A」或「B」");
    EXPECT_EQ(ambiguity_subtitle(config::AppLanguage::Zh), "请画得更有区别，或重新录制其中一个");
    EXPECT_EQ(ambiguity_subtitle(config::AppLanguage::ZhTw), "請畫得更有區別，或重新錄製其中一個");
    // The score is a fraction shown as a whole percentage.
    EXPECT_EQ(match_subtitle(0.8712, config::AppLanguage::En), "Match: 87%");
    EXPECT_EQ(match_subtitle(0.8712, config::AppLanguage::Zh), "匹配度：87%");
    EXPECT_EQ(match_subtitle(0.8712, config::AppLanguage::ZhTw), "匹配度：87%");
    // Rounded, not cut off: 99.6 becomes 100, where truncation would give 99.
    EXPECT_EQ(match_subtitle(0.996, config::AppLanguage::En), "Match: 100%");
}

TEST(RecognitionWorkerThread, ProcessesQueuedStrokesInOrderAndExitsWhenClosed) {
    Guarded<config::AppConfig> state(vee_config(config::AppLanguage::Zh));
    RecordingEvents events;
    RecordingResultDisplay display;
    RecordingActions actions;
    RecordingTraces traces;
    FailureFeedback feedback;
    recognition::LastFailedStroke failed_strokes;
    auto queue = std::make_shared<StrokeQueue>();
    auto counter = std::make_shared<input::CaptureCounter>(0);
    // Strokes 0, 2 and 4 are V's and 1 and 3 are circles, each with its index as capture number.
    // The rejections do not follow one another, so the general hint does not come up.
    for (std::uint64_t i = 0; i < 5; ++i) {
        ASSERT_TRUE(queue->push(StrokeItem{i % 2 == 0 ? kVee : kCircle, input::CaptureToken{counter, i}}));
    }
    // The context refers to the locals above, so the worker must be joined before they go out of
    // scope.
    auto worker = start_recognition_worker(queue, {state, events, display, actions, traces, feedback, failed_strokes});
    // Closing refuses new strokes and keeps the waiting ones; once those are done the worker ends
    // and join can return.
    queue->close();  // the queued strokes are still processed
    worker.join();

    EXPECT_FALSE(queue->push(StrokeItem{kVee, {}}));
    ASSERT_EQ(events.emitted.size(), 5u);
    // The alternating results show that the events came out in the order the strokes went in.
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_EQ(events.emitted[i].second["ok"], i % 2 == 0) << i;
    const auto successes = display.cards(overlay::CardStatus::Success);
    ASSERT_EQ(successes.size(), 3u);
    EXPECT_EQ(successes[0].card.subtitle, "匹配度：100%");
    // The first success carries number 0 and the third number 4, so moving the counter to 4 leaves
    // only the last card current.
    counter->store(4);  // the last card belongs to the fifth capture
    EXPECT_TRUE(successes[2].is_current());
    EXPECT_FALSE(successes[0].is_current());
    // The counter stood at 0 while the worker ran, so strokes 2 and 4 were not current, yet their
    // cards were shown and their actions started. Being current matters to whoever displays the
    // card, not to recognition.
    EXPECT_EQ(actions.started.size(), 3u);
}

TEST(CaptureToken, IsCurrentUntilTheCounterMoves) {
    auto counter = std::make_shared<input::CaptureCounter>(3);
    // Current means that the shared counter still equals the number stored in the token, here 3;
    // one step to 4 ends it.
    const input::CaptureToken token{counter, 3};
    EXPECT_TRUE(token.is_current());
    counter->fetch_add(1);
    EXPECT_FALSE(token.is_current());
    // A default token has no counter to compare with and counts as not current.
    EXPECT_FALSE(input::CaptureToken{}.is_current());
}

}  // namespace
}  // namespace vortixa::pipeline
