#pragma once

#include "input/stroke_capture.h"
#include "shell/app_state.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace vortixa::pipeline {

/// The capture context over the application: the published input snapshot and the paused and editing flags of
/// `AppState`, the cached frontmost application, and the click replayer. Reads nothing that can wait: never the
/// configuration lock.
class AppCaptureContext final : public input::CaptureContext {
public:
    struct Sources {
        /// The cached frontmost application's desktop entry; must never wait.
        std::function<std::optional<std::string>()> frontmost_application;
        /// Whether Vortixa's own settings window is frontmost and visible while gesture editing is on
        /// (`is_vortixa_self_active`); must never wait.
        std::function<bool(const std::optional<std::string>& frontmost, bool gesture_editing)> self_active;
        /// Posts a plain click of "right" or "middle" at a root position and returns at once.
        std::function<void(const std::string& button, double x, double y)> replay_click;
    };

    AppCaptureContext(std::shared_ptr<shell::AppState> state, Sources sources);

    input::PressInputs read_press_inputs() override;
    void replay_click(std::string_view button, gesture::GesturePoint at) override;

private:
    std::shared_ptr<shell::AppState> m_state;
    Sources m_sources;
};

}  // namespace vortixa::pipeline
