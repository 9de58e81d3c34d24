#pragma once

#include "platform/frontmost_application.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace vortixa::compositor_focus {

/// Where a Wayland compositor's window reports come from.
enum class FocusSource : std::uint8_t {
    ForeignToplevel,  ///< wlr-foreign-toplevel-management (wlroots compositors): the activated window only
    KWinScript,       ///< the KWin script: the active window and the one under the pointer
    ShellExtension,   ///< the GNOME Shell extension: the same
};

/// The application a press lands on in a Wayland session, as the compositor reports it: while a source reports,
/// the focused window's application and, where the source tells it, the one under the pointer (which then stands
/// for the press's own window); otherwise `fallback` answers (the session backend's own focus, "unknown" when it
/// has none). The sources write from their own threads; readers copy a small record under the lock and never wait
/// for a source's work.
class CompositorApplicationFocus final : public platform::ApplicationFocus {
public:
    explicit CompositorApplicationFocus(std::shared_ptr<const platform::ApplicationFocus> fallback);

    /// `source` reports from now on; what an earlier source stored is dropped.
    void start(FocusSource source);
    /// `source` no longer reports (its connection ended, the script or extension went away).
    void stop(FocusSource source);
    /// The focused window's application: its desktop entry, none when it has none. Ignored unless `source` reports.
    void store_focused(FocusSource source, std::optional<std::string> desktop_entry);
    /// The application under the pointer; none when the pointer is over no window (the desktop).
    void store_pointer(FocusSource source, std::optional<platform::WindowApplication> application);

    /// The source reporting now, if any.
    std::optional<FocusSource> source() const;

    platform::FrontmostApplication frontmost() const override;
    std::optional<platform::WindowApplication> window_application(platform::WindowId window) const override;

private:
    struct State {
        std::optional<FocusSource> source;
        std::optional<std::string> focused;
        /// Set once the source has reported the pointer: the window under it, or none over the desktop.
        std::optional<std::optional<platform::WindowApplication>> under_pointer;
    };

    std::shared_ptr<const platform::ApplicationFocus> m_fallback;
    mutable std::mutex m_mutex;
    State m_state;
};

}  // namespace vortixa::compositor_focus
