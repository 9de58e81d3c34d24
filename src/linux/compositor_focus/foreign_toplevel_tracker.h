#pragma once

#include "linux/compositor_focus/app_id_resolver.h"
#include "linux/compositor_focus/compositor_application_focus.h"
#include "linux/wake_fd.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

namespace vortixa::compositor_focus {

/// Follows the activated window of a wlroots compositor through wlr-foreign-toplevel-management on a Wayland
/// connection and thread of its own, and stores its application in `focus` (the app id resolved to a desktop
/// entry; under XWayland the compositor passes the window's class). The protocol names the focused window only,
/// not the one under the pointer. A compositor that does not offer the protocol leaves `focus` alone.
class ForeignToplevelTracker {
public:
    enum class Availability : std::uint8_t {
        Pending,       ///< the compositor has not answered yet
        Offered,       ///< the compositor offers the protocol: the tracker reports
        NotOffered,    ///< the compositor does not offer it
        NoCompositor,  ///< no Wayland display could be reached
    };

    ForeignToplevelTracker(std::shared_ptr<CompositorApplicationFocus> focus, AppIdResolver::EntrySource entries);
    ~ForeignToplevelTracker();
    ForeignToplevelTracker(const ForeignToplevelTracker&) = delete;
    ForeignToplevelTracker& operator=(const ForeignToplevelTracker&) = delete;

    /// Waits at most `limit` for the compositor's first answer (one round trip on a local socket).
    Availability wait_for_answer(std::chrono::milliseconds limit) const;

private:
    void run();
    void answer(Availability availability);

    std::shared_ptr<CompositorApplicationFocus> m_focus;
    AppIdResolver m_resolver;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_answered;
    Availability m_availability = Availability::Pending;
    linux_backend::WakeFd m_stop;
    std::thread m_thread;
};

}  // namespace vortixa::compositor_focus
