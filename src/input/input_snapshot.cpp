#include "input/input_snapshot.h"

namespace vortixa::input {

InputSnapshot InputSnapshot::from_config(const config::AppConfig& config) {
    return InputSnapshot{
        .trigger = config.trigger,
        .drawing_trigger = config.tools.screen_drawing,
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
