#pragma once

#include "linux/desktop_backend.h"
#include "linux/wake_fd.h"

#include <atomic>
#include <functional>
#include <mutex>

namespace vortixa::linux_backend {

/// Escape as the application takes it for screen drawing (`DrawingModeEscape`), shared with the backend's input
/// thread, which holds the key while it is taken and reports its presses here.
class EscapeHold final : public DrawingModeEscape {
public:
    void take(std::function<void()> on_escape) override;
    void release() override;

    /// Whether Escape is taken now. Any thread.
    bool taken() const { return m_taken.load(); }
    /// Escape went down outside a held stroke: when the key is taken, releases it and runs the taker's function
    /// once. True when it ran. The input thread; `release` waits for a run in progress.
    bool pressed();
    /// Readable after every change of `taken`, so that the input thread's poll wakes; `clear_change` empties it.
    int change_fd() const { return m_changed.fd(); }
    void clear_change() const { m_changed.clear(); }

private:
    std::mutex m_mutex;
    std::function<void()> m_on_escape;  // under m_mutex
    std::atomic<bool> m_taken{false};
    WakeFd m_changed;
};

}  // namespace vortixa::linux_backend
