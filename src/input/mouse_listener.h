#pragma once

#include "common/mouse_button.h"
#include "common/result.h"
#include "input/mouse_event.h"

#include <chrono>
#include <functional>
#include <stop_token>
#include <string>
#include <string_view>

namespace vortixa::input {

/// The system-wide view of the mouse, the Escape key and the modifiers, as the desktop backend reads it.
class MouseEventSource {
public:
    virtual ~MouseEventSource() = default;
    /// Takes hold of the input stream and feeds `callback` (which decides what is swallowed) until the hold is
    /// lost or `stop` is requested. Always returns the reason it stopped, as an error whose code says whether a
    /// display was there at all (`ErrorCode::DisplayUnavailable`); a capture in progress when the hold is lost is
    /// ended by an InputInterrupted `kInterruptionListenerRestarted` first. Runs on the listener thread.
    virtual Error listen(const MouseCallback& callback, std::stop_token stop) = 0;
};

/// Plays swallowed presses back as plain clicks, through the desktop backend.
class ClickReplayer {
public:
    virtual ~ClickReplayer() = default;
    /// Queues a click of `button` where the pointer pressed it and returns at once; the click must not come back
    /// into the capture logic. Any thread.
    virtual void replay_click(MouseButton button) = 0;
};

/// The pause between two attempts of the listener.
inline constexpr std::chrono::milliseconds kListenerRetryDelay{1500};

/// The line written to standard error each time the listener stops: the listener's fixed words (which users and
/// their scripts know), then the reason.
std::string listener_waiting_message(std::string_view reason);

/// The listener thread's body: builds a fresh callback (a fresh, idle capture) for every pass, listens, and when a
/// pass ends reports why (the reason `listen` returned) through `report` and waits `retry_delay` before the next one.
/// Returns once `stop` is requested.
void run_mouse_listener(MouseEventSource& source, const std::function<MouseCallback()>& make_callback,
                        const std::function<void(const Error&)>& report, std::stop_token stop,
                        std::chrono::milliseconds retry_delay = kListenerRetryDelay);

}  // namespace vortixa::input
