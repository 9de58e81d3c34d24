#pragma once

#include "linux/compositor_focus/compositor_application_focus.h"
#include "linux/compositor_focus/focus_report_service.h"
#include "linux/compositor_focus/foreign_toplevel_tracker.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace vortixa::compositor_focus {

/// Which compositor family a Wayland session runs, from XDG_CURRENT_DESKTOP (a colon-separated list).
enum class Desktop : std::uint8_t { Other, Kde, Gnome };
Desktop desktop_from_environment(const std::function<const char*(const char*)>& getenv);

/// The application a press lands on in a Wayland session, from whichever source the compositor offers: the KWin
/// script on KDE, the GNOME Shell extension on GNOME, wlr-foreign-toplevel-management elsewhere (wlroots
/// compositors). Without one, "unknown": exclusions then match nothing, and the settings page says so.
class SessionFocus {
public:
    /// Starts the sources for the session's desktop; waits at most a second or two for the compositor's first
    /// answer (the Wayland protocol's, or the script's or extension's first report), so that `finding` can tell
    /// the truth at start-up.
    explicit SessionFocus(Desktop desktop);
    ~SessionFocus();
    SessionFocus(const SessionFocus&) = delete;
    SessionFocus& operator=(const SessionFocus&) = delete;

    std::shared_ptr<const platform::ApplicationFocus> focus() const { return m_focus; }

    /// Whether a source reports now (exclusions and per-application actions can work).
    bool available() const;
    /// Waits at most `limit` until a source reports (a script or extension just started); whether one does.
    bool wait_until_available(std::chrono::milliseconds limit) const;
    /// GNOME without the extension running: the settings page offers to enable it.
    bool offers_shell_extension() const { return m_desktop == Desktop::Gnome && !available(); }
    /// One line for the start-up note: where the application comes from, or that it cannot be known.
    std::string finding() const;

    /// GNOME: the extension's readings of the pointer (see `FocusReportService::read_pointer`); elsewhere nothing.
    void read_pointer(std::function<void(Point, std::uint32_t)> report);
    void stop_reading_pointer();

private:
    Desktop m_desktop;
    std::shared_ptr<CompositorApplicationFocus> m_focus;
    std::unique_ptr<ForeignToplevelTracker> m_toplevels;
    std::unique_ptr<FocusReportService> m_reports;
    ForeignToplevelTracker::Availability m_toplevel_answer = ForeignToplevelTracker::Availability::NoCompositor;
};

}  // namespace vortixa::compositor_focus
