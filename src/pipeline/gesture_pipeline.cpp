/*
 * Runs gesture capture as a chain of three threads: the listener fills the capture queue, the
 * dispatcher turns captures into strokes and progress, and the worker recognizes the strokes.
 * Threads start from the consuming end, so each queue has its reader before anything is written to
 * it, and stop from the producing end, so what is already queued can drain.
 */
#include "pipeline/gesture_pipeline.h"

#include "config/config_storage.h"
#include "pipeline/app_capture_context.h"
#include "pipeline/capture_dispatcher.h"
#include "platform/frontmost_application.h"
#include "shell/debug_log.h"

#include <atomic>
#include <cstdio>
#include <stdexcept>
#include <system_error>

namespace vortixa::pipeline {

namespace {

/// The listener's waiting message goes to standard error. Without a display no stroke can ever arrive, so the
/// settings page also says so once, beside any configuration warning.
std::function<void(const Error&)> listener_report(std::shared_ptr<shell::AppState> state) {
    // The flag sits behind a shared_ptr because std::function needs a copyable callable and an
    // atomic is not; copies of the report then share one flag.
    return [state = std::move(state), warned = std::make_shared<std::atomic<bool>>(false)](const Error& reason) {
        std::fprintf(stderr, "%s\n", input::listener_waiting_message(reason.message).c_str());
        // The code is compared first, so other errors leave the flag unset; exchange returns the
        // old value, which lets just the first display error through.
        if (reason.code == ErrorCode::DisplayUnavailable && !warned->exchange(true))
            state->add_startup_warning("Gestures cannot be captured without an X11 display: " + reason.message);
    };
}

}  // namespace

GesturePipeline::GesturePipeline(GesturePipelineSetup setup)
    : m_actions(setup.actions, setup.display, [](std::string_view line) { shell::debug_log(line); }),
      m_traces(std::make_unique<gesture_diagnostics::TraceWriter>([]() -> std::optional<std::filesystem::path> {
          auto path = config::config_path();
          return path.has_value() ? std::optional(*path) : std::nullopt;
      })) {
    try {
        m_worker = start_recognition_worker(
            m_strokes, RecognitionWorkerContext{setup.state->config, setup.events, setup.display, m_actions, *m_traces,
                                                m_feedback, setup.state->last_failed_stroke});
    } catch (const std::system_error&) {
        throw std::runtime_error("could not start gesture recognition worker");
    }
    try {
        m_dispatcher = start_capture_dispatcher(
            m_captures, DispatcherPorts{[](std::string_view line) { shell::debug_log(line); },
                                        [state = setup.state] { return state->input_snapshot()->trigger.show_trail; },
                                        setup.display, *m_strokes, m_counter});
    } catch (const std::system_error&) {
        // The destructor does not run when a constructor throws, so the worker already waiting on
        // its queue must be ended here.
        stop();
        throw std::runtime_error("could not start gesture dispatcher");
    }
    auto context = std::make_shared<AppCaptureContext>(
        setup.state, AppCaptureContext::Sources{setup.focus, setup.self_active, setup.replayer});
    try {
        // The source is held as a plain pointer and must outlive this thread. The jthread passes
        // its own stop token as the argument, which request_stop in stop() triggers.
        m_listener = std::jthread([source = &setup.source, context = std::move(context), captures = m_captures,
                                   report = listener_report(setup.state)](std::stop_token stop) {
            input::run_mouse_listener(
                *source, [&] { return input::make_mouse_callback(context, captures); }, report, stop);
        });
    } catch (const std::system_error&) {
        stop();
        throw std::runtime_error("could not start gesture listener");
    }
}

GesturePipeline::~GesturePipeline() { stop(); }

// Can run again after a finished stop: joined threads are no longer joinable and get skipped. The
// order matters, as each join makes sure a queue's producer has ended before the next stage is
// waited for.
void GesturePipeline::stop() {
    if (m_listener.joinable()) {
        m_listener.request_stop();
        m_listener.join();
    }
    m_captures->close();
    if (m_dispatcher.joinable())
        m_dispatcher.join();
    // The dispatcher closes this queue itself when it ends, but if it never started, this call is
    // what lets the worker finish and the join below return.
    m_strokes->close();
    if (m_worker.joinable())
        m_worker.join();
}

}  // namespace vortixa::pipeline
