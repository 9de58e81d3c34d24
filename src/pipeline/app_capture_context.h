#pragma once

#include "input/mouse_listener.h"
#include "input/stroke_capture.h"
#include "platform/frontmost_application.h"
#include "shell/app_state.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace vortixa::pipeline {

/// The capture context over the application: the published input snapshot and the paused and editing flags of
/// `AppState`, the application a press lands on (the one owning the window under the pointer, falling back to the
/// focused one when the backend has not resolved that window), and the click replayer. Reads nothing that can
/// wait: never the configuration lock.
class AppCaptureContext final : public input::CaptureContext {
public:
    struct Sources {
        /// The application in focus and the owners of the windows under the pointer; must never wait. Null: unknown.
        std::shared_ptr<const platform::ApplicationFocus> focus;
        /// For a press whose window is not known: whether Vortixa's own settings window is focused and visible
        /// while gesture editing is on; must never wait. A press over a known window is blocked while editing only
        /// when that window is Vortixa's own.
        std::function<bool(const std::optional<std::string>& frontmost, bool gesture_editing)> self_active;
        /// Posts plain clicks; null: the press is dropped.
        std::shared_ptr<input::ClickReplayer> replayer;
    };

    AppCaptureContext(std::shared_ptr<shell::AppState> state, Sources sources);

    input::PressInputs read_press_inputs(std::uint64_t window) override;
    void replay_click(MouseButton button) override;

private:
    std::shared_ptr<shell::AppState> m_state;
    Sources m_sources;
};

}  // namespace vortixa::pipeline
