#pragma once

#include "common/result.h"
#include "input/mouse_event.h"

#include <chrono>
#include <functional>
#include <stop_token>
#include <string>
#include <string_view>

namespace vortixa::input {

/// The system-wide view of the mouse, the Escape key and the modifiers (the X11 listener on Linux).
class MouseEventSource {
public:
    virtual ~MouseEventSource() = default;
    /// Takes hold of the input stream and feeds `callback` (which decides what is swallowed) until the hold is
    /// lost or `stop` is requested. Always returns the reason it stopped, as an error whose code says whether a
    /// display was there at all (`ErrorCode::DisplayUnavailable`); a capture in progress when the hold is lost is
    /// ended by a TapNotice "tap-recreated" first. Runs on the listener thread.
    virtual Error listen(const MouseCallback& callback, std::stop_token stop) = 0;
};

/// The pause between two attempts of the listener.
inline constexpr std::chrono::milliseconds kListenerRetryDelay{1500};

/// The line written to standard error each time the listener stops: "Vortixa global mouse listener waiting for
/// event tap: {reason}".
std::string listener_waiting_message(std::string_view reason);

/// The listener thread's body: builds a fresh callback (a fresh, idle capture) for every pass, listens, and when a
/// pass ends reports why (the reason `listen` returned) through `report` and waits `retry_delay` before the next one.
/// Returns once `stop` is requested.
void run_mouse_listener(MouseEventSource& source, const std::function<MouseCallback()>& make_callback,
                        const std::function<void(const Error&)>& report, std::stop_token stop,
                        std::chrono::milliseconds retry_delay = kListenerRetryDelay);

}  // namespace vortixa::input
