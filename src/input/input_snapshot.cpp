#include "input/input_snapshot.h"

namespace vortixa::input {

namespace {

// Normalization leaves only buttons the capture knows; anything else reads as the default, the right button.
MouseButton trigger_button(const std::string& name) { return mouse_button_named(name).value_or(MouseButton::Right); }

}  // namespace

InputSnapshot InputSnapshot::from_config(const config::AppConfig& config) {
    const auto& trigger = config.trigger;
    const auto& drawing = config.tools.screen_drawing;
    return InputSnapshot{
        .trigger = {trigger_button(trigger.mouse_button), trigger.modifiers, trigger.minimum_distance,
                    trigger.show_trail, trigger.minimum_gesture_size},
        .drawing_trigger = {trigger_button(drawing.mouse_button), drawing.modifiers},
        .excluded_application_paths = config.input_control.excluded_application_paths,
    };
}

InputSnapshotPublisher::InputSnapshotPublisher(const config::AppConfig& initial)
    : m_current(std::make_shared<const InputSnapshot>(InputSnapshot::from_config(initial))) {}

void InputSnapshotPublisher::publish(const config::AppConfig& config) {
    auto next = std::make_shared<const InputSnapshot>(InputSnapshot::from_config(config));
    std::lock_guard lock(m_mutex);
    // The old snapshot is released after the lock, by `next`, so a reader never waits for its destruction.
    m_current.swap(next);
}

std::shared_ptr<const InputSnapshot> InputSnapshotPublisher::current() const {
    std::lock_guard lock(m_mutex);
    return m_current;
}

}  // namespace vortixa::input
