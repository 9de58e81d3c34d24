#include "linux/gesture_pipeline.h"

#include "actions/action_execution.h"
#include "config/config_storage.h"
#include "input/app_capture_context.h"
#include "linux/launcher.h"
#include "linux/shell_command_runner.h"
#include "linux/x11_click_replayer.h"
#include "linux/x11_key_sender.h"
#include "linux/x11_listener.h"
#include "linux/x11_synthetic_clicks.h"
#include "platform/frontmost_application.h"
#include "shell/debug_log.h"

#include <cstdio>
#include <mutex>
#include <thread>

namespace vortixa::linux_backend {

namespace {

overlay::CaptureIsCurrent is_current(const input::CaptureToken& token) {
    return [token] { return token.is_current(); };
}

/// The facilities of one action; shared with every action thread, so none outlives them.
struct ActionFacilities {
    explicit ActionFacilities(const std::string& display_name) : keys(display_name) {}

    GioLauncher launcher;
    PosixShellRunner shell;
    X11KeySender keys;
};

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

    void show_hint(const std::string& title, const input::CaptureToken& token) override {
        m_display.show_hud_in_place(overlay::GestureHudEvent{"info", title, std::nullopt, std::nullopt, std::nullopt, 0.0},
                                    is_current(token));
    }

private:
    PipelineDisplay& m_display;
};

/// One thread per accepted gesture, so that a long action never holds up the next stroke.
class GesturePipeline::ActionStarter final : public gesture::ActionStarter {
public:
    ActionStarter(PipelineDisplay& display, const std::string& display_name)
        : m_facilities(std::make_shared<ActionFacilities>(display_name)),
          m_display(std::make_shared<DisplayHandle>(&display)) {}

    ~ActionStarter() override {
        std::lock_guard lock(m_display->mutex);
        m_display->display = nullptr;
    }

    void start(gesture::AcceptedGesture gesture) override {
        // Detached: an action may run as long as its program does (a shell command is waited for), and nothing
        // here waits for it; the thread shares ownership of what it uses, and an error card after the pipeline
        // has gone is dropped.
        std::thread([facilities = m_facilities, handle = m_display, gesture = std::move(gesture)] {
            const actions::ActionServices services{facilities->launcher, facilities->shell, facilities->keys};
            auto result = actions::execute_action(gesture.action, services);
            if (result.has_value())
                return;
            std::lock_guard lock(handle->mutex);
            if (handle->display)
                handle->display->show_hud_for_capture(
                    overlay::GestureHudEvent{"error", gesture.binding_name, result.error().message, gesture.action,
                                             gesture.score, gesture.confidence},
                    is_current(gesture.token));
        }).detach();
    }

private:
    struct DisplayHandle {
        explicit DisplayHandle(PipelineDisplay* d) : display(d) {}
        std::mutex mutex;
        PipelineDisplay* display;
    };

    std::shared_ptr<ActionFacilities> m_facilities;
    std::shared_ptr<DisplayHandle> m_display;
};

GesturePipeline::GesturePipeline(GesturePipelineSetup setup)
    : m_ledger(std::make_shared<SyntheticClickLedger>()),
      m_replayer(std::make_shared<X11ClickReplayer>(m_ledger, setup.display_name)),
      m_listener(std::make_unique<X11MouseListener>([state = setup.state] { return state->input_snapshot(); },
                                                    m_ledger, setup.display_name)),
      m_panel(std::make_unique<ResultPanel>(setup.display)),
      m_actions(std::make_unique<ActionStarter>(setup.display, setup.display_name)),
      m_traces(std::make_unique<gesture_diagnostics::TraceWriter>([]() -> std::optional<std::filesystem::path> {
          auto path = config::config_path();
          return path.has_value() ? std::optional(*path) : std::nullopt;
      })) {
    auto capture_context = std::make_shared<input::AppCaptureContext>(
        setup.state, input::AppCaptureContext::Sources{
                         [] { return platform::frontmost_application_path(); },
                         setup.self_active,
                         [replayer = m_replayer](const std::string& button, double x, double y) {
                             replayer->replay_mouse_click(button, x, y);
                         },
                     });
    m_global = input::start_global_listener(input::GlobalListenerSetup{
        *m_listener,
        std::move(capture_context),
        [](std::string_view line) { std::fprintf(stderr, "%.*s\n", int(line.size()), line.data()); },
        [](std::string_view line) {
            // "debug.log" beside the configuration; every failure is ignored, as for any debug-log line.
            if (auto folder = config::config_folder(); folder.has_value())
                shell::append_debug_log_line(*folder / "debug.log", line);
        },
        [state = setup.state] { return state->input_snapshot()->trigger.show_trail; },
        setup.display,
        gesture::RecognitionWorkerContext{setup.state->config, setup.events, *m_panel, *m_actions, *m_traces,
                                          m_feedback},
    });
}

GesturePipeline::~GesturePipeline() { m_global.reset(); }

}  // namespace vortixa::linux_backend
