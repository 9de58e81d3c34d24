#include "pipeline/app_capture_context.h"

namespace vortixa::pipeline {

using input::PressInputs;

AppCaptureContext::AppCaptureContext(std::shared_ptr<shell::AppState> state, Sources sources)
    : m_state(std::move(state)), m_sources(std::move(sources)) {}

PressInputs AppCaptureContext::read_press_inputs(std::uint64_t window) {
    PressInputs inputs;
    inputs.snapshot = m_state->input_snapshot();
    inputs.paused = m_state->paused.load();
    const bool editing = m_state->gesture_editing.load();
    // Focus and pointer are apart on this desktop: the press belongs to the window under the pointer.
    if (auto pressed = m_sources.focus ? m_sources.focus->window_application(window) : std::nullopt) {
        inputs.pressed_application = std::move(pressed->desktop_entry);
        inputs.self_active = editing && pressed->own_window;
        return inputs;
    }
    // An unknown application is treated as one with no desktop entry: nothing is excluded.
    if (m_sources.focus)
        inputs.pressed_application = m_sources.focus->frontmost().desktop_entry;
    if (m_sources.self_active)
        inputs.self_active = m_sources.self_active(inputs.pressed_application, editing);
    return inputs;
}

void AppCaptureContext::replay_click(MouseButton button) {
    if (m_sources.replayer)
        m_sources.replayer->replay_click(button);
}

}  // namespace vortixa::pipeline
