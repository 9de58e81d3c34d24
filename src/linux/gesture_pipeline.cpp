/*
 * Builds the gesture chain from its parts and connects their output to the display. The listener's
 * strokes go to the recognition worker, whose cards reach the display through `ResultPanel`;
 * accepted gestures start actions, whose error cards come back through `DisplayHandle`. The click
 * ledger is shared by the replayer and the listener. `m_global` refers to the other members, so it
 * starts last and is stopped first.
 */
#include "linux/gesture_pipeline.h"

#include "config/config_storage.h"
#include "input/app_capture_context.h"
#include "linux/x11_click_replayer.h"
#include "linux/x11_listener.h"
#include "linux/x11_synthetic_clicks.h"
#include "platform/frontmost_application.h"
#include "shell/debug_log.h"

#include <atomic>
#include <cstdio>
#include <mutex>

namespace vortixa::linux_backend {

namespace {

// Captures the token by value, because the display may ask much later, when the caller's reference
// is no longer valid.
overlay::CaptureIsCurrent is_current(const input::CaptureToken& token) {
    return [token] { return token.is_current(); };
}

}  // namespace

/// The worker's cards, as GestureHudEvent records on the display.
class GesturePipeline::ResultPanel final : public gesture::ResultPanel {
public:
    explicit ResultPanel(PipelineDisplay& display) : m_display(display) {}

    void show_success(const gesture::SuccessCard& card, const input::CaptureToken& token) override {
        m_display.show_hud_in_place(
            overlay::GestureHudEvent{"success", card.title, card.subtitle, card.action, card.score, card.confidence},
            is_current(token));
    }

    // A hint has no subtitle, action or score, so those stay empty and the confidence is 0.0.
    void show_hint(const std::string& title, const input::CaptureToken& token) override {
        m_display.show_hud_in_place(
            overlay::GestureHudEvent{"info", title, std::nullopt, std::nullopt, std::nullopt, 0.0}, is_current(token));
    }

private:
    PipelineDisplay& m_display;
};

/// The display as the action threads see it: they may finish after the pipeline has gone, so they reach the
/// display through this handle, which the pipeline empties when it ends.
struct GesturePipeline::DisplayHandle {
    explicit DisplayHandle(PipelineDisplay* d) : display(d) {}
    // Guards `display`, and is held during the call on it, so the pipeline cannot finish its
    // destruction while a card is being handed over.
    std::mutex mutex;
    PipelineDisplay* display;
};

// Members are built in their declared order: the ledger before the two parts that take it, and the
// handle before the action starter whose callback copies it.
GesturePipeline::GesturePipeline(GesturePipelineSetup setup)
    : m_ledger(std::make_shared<SyntheticClickLedger>()),
      m_replayer(std::make_shared<X11ClickReplayer>(m_ledger, setup.display_name)),
      m_listener(std::make_unique<X11MouseListener>([state = setup.state] { return state->input_snapshot(); }, m_ledger,
                                                    setup.display_name)),
      m_panel(std::make_unique<ResultPanel>(setup.display)),
      m_error_cards(std::make_shared<DisplayHandle>(&setup.display)),
      m_actions(std::make_unique<actions::GestureActionStarter>(
          setup.actions,
          [handle = m_error_cards](overlay::GestureHudEvent card, input::CaptureToken token) {
              std::lock_guard lock(handle->mutex);
              // Null once the pipeline has ended; a late error card is then dropped.
              if (handle->display)
                  handle->display->show_hud_for_capture(std::move(card), is_current(token));
          })),
      m_traces(std::make_unique<gesture_diagnostics::TraceWriter>([]() -> std::optional<std::filesystem::path> {
          auto path = config::config_path();
          return path.has_value() ? std::optional(*path) : std::nullopt;
      })) {
    auto capture_context = std::make_shared<input::AppCaptureContext>(
        setup.state, input::AppCaptureContext::Sources{
                         [] { return platform::frontmost_application_path(); },
                         setup.self_active,
                         [replayer = m_replayer](const std::string& button, double x, double y) {
                             // The lambda owns a share of the replayer, which therefore lives as
                             // long as the capture context does.
                             replayer->replay_mouse_click(button, x, y);
                         },
                     });
    // Comes last because the worker context holds references to the panel, actions, traces and
    // feedback, and may use them as soon as the listener runs.
    m_global = input::start_global_listener(input::GlobalListenerSetup{
        *m_listener,
        std::move(capture_context),
        [state = setup.state, warned = std::make_shared<std::atomic<bool>>(false)](std::string_view line) {
            // A `string_view` need not end in NUL, so its length is passed along.
            std::fprintf(stderr, "%.*s\n", int(line.size()), line.data());
            // Without an X11 display no stroke can ever arrive; the settings page says so once, beside any
            // configuration warning.
            const auto reason = line.find("x11-display-unavailable");
            // `exchange` runs only when the reason was found, so unrelated lines do not use up the
            // single warning. It returns the previous value: false the first time, true from then
            // on.
            if (reason != std::string_view::npos && !warned->exchange(true))
                state->add_startup_warning("Gestures cannot be captured without an X11 display: " +
                                           std::string(line.substr(reason)));
        },
        [](std::string_view line) { shell::debug_log(line); },
        [state = setup.state] { return state->input_snapshot()->trigger.show_trail; },
        setup.display,
        gesture::RecognitionWorkerContext{setup.state->config, setup.events, *m_panel, *m_actions, *m_traces,
                                          m_feedback},
    });
}

GesturePipeline::~GesturePipeline() {
    // The listener goes while everything it refers to still exists. Only then is the handle
    // emptied, so error cards raised during the shutdown can still be shown.
    m_global.reset();
    std::lock_guard lock(m_error_cards->mutex);
    m_error_cards->display = nullptr;
}

}  // namespace vortixa::linux_backend
