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
    m_current.store(std::make_shared<const InputSnapshot>(InputSnapshot::from_config(config)));
}

std::shared_ptr<const InputSnapshot> InputSnapshotPublisher::current() const { return m_current.load(); }

}  // namespace vortixa::input
