#pragma once

#include "common/mouse_button.h"
#include "config/app_config.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace vortixa::input {

/// The gesture trigger as the capture path reads it: the configuration's button text read once, when published.
struct GestureTrigger {
    MouseButton button = MouseButton::Right;
    std::vector<config::ModifierKey> modifiers;
    double minimum_distance = 12.0;
    bool show_trail = true;
    /// Unset means config::kDefaultMinimumGestureSize.
    std::optional<double> minimum_gesture_size;

    friend bool operator==(const GestureTrigger&, const GestureTrigger&) = default;
};

/// The screen-drawing trigger as the capture path reads it.
struct DrawingTrigger {
    MouseButton button = MouseButton::Right;
    std::vector<config::ModifierKey> modifiers{config::ModifierKey::Shift};

    friend bool operator==(const DrawingTrigger&, const DrawingTrigger&) = default;
};

/// What the pointer listener needs from the configuration for every press, as one immutable value. The listener
/// answers presses while the X server holds the pointer frozen, so it reads this instead of taking the
/// configuration lock (which is held across file writes and their fsync).
struct InputSnapshot {
    GestureTrigger trigger;  // `trigger.show_trail` decides whether the trail is drawn
    DrawingTrigger drawing_trigger;
    std::vector<std::string> excluded_application_paths;

    static InputSnapshot from_config(const config::AppConfig& config);

    friend bool operator==(const InputSnapshot&, const InputSnapshot&) = default;
};

/// Holds the latest `InputSnapshot`. `publish` is called with the configuration lock held after every change
/// (and once at start-up), so snapshots are published in the order of the changes. `current` never waits for the
/// configuration lock: it copies one shared pointer under a lock of its own that is held for nothing else. (A plain
/// mutex rather than std::atomic<std::shared_ptr>, whose load in this standard library releases its internal lock
/// without ordering the copy before the next store: a race the thread sanitizer reports.)
class InputSnapshotPublisher {
public:
    explicit InputSnapshotPublisher(const config::AppConfig& initial);

    void publish(const config::AppConfig& config);

    /// Any thread. The returned snapshot stays valid and unchanged however often a new one is published.
    std::shared_ptr<const InputSnapshot> current() const;

private:
    mutable std::mutex m_mutex;
    std::shared_ptr<const InputSnapshot> m_current;
};

}  // namespace vortixa::input
