/*
 * Gathers what a mouse press needs to know from the application state and the given sources, and
 * passes click replays on; a source left empty is skipped.
 */
#include "pipeline/app_capture_context.h"

namespace vortixa::pipeline {

using input::PressInputs;

AppCaptureContext::AppCaptureContext(std::shared_ptr<shell::AppState> state, Sources sources)
    : m_state(std::move(state)), m_sources(std::move(sources)) {}

PressInputs AppCaptureContext::read_press_inputs() {
    PressInputs inputs;
    inputs.snapshot = m_state->input_snapshot();
    inputs.paused = m_state->paused.load();
    if (m_sources.frontmost_application)
        inputs.frontmost_application = m_sources.frontmost_application();
    // Needs the frontmost application read just above; without this source the field keeps its
    // default.
    if (m_sources.self_active)
        inputs.self_active = m_sources.self_active(inputs.frontmost_application, m_state->gesture_editing.load());
    return inputs;
}

void AppCaptureContext::replay_click(std::string_view button, gesture::GesturePoint at) {
    if (m_sources.replay_click)
        m_sources.replay_click(std::string(button), at.x, at.y);
}

}  // namespace vortixa::pipeline
