/*
 * Keeps a mouse source listening until a stop is requested, pausing after each pass, and words the
 * message for a pass that ended.
 */
#include "input/mouse_listener.h"

#include <condition_variable>
#include <mutex>

namespace vortixa::input {

std::string listener_waiting_message(std::string_view reason) {
    return "Vortixa global mouse listener waiting for event tap: " + std::string(reason);
}

void run_mouse_listener(MouseEventSource& source, const std::function<MouseCallback()>& make_callback,
                        const std::function<void(const Error&)>& report, std::stop_token stop,
                        std::chrono::milliseconds retry_delay) {
    std::mutex mutex;
    std::condition_variable_any wake;
    while (!stop.stop_requested()) {
        const MouseCallback callback = make_callback();
        const Error reason = source.listen(callback, stop);
        // A pass ended by the stop request is not reported.
        if (stop.stop_requested())
            return;
        report(reason);
        std::unique_lock lock(mutex);
        // The predicate never holds, so only the elapsed delay or a stop request ends the wait.
        wake.wait_for(lock, stop, retry_delay, [] { return false; });
    }
}

}  // namespace vortixa::input
