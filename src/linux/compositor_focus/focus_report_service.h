#pragma once

#include "linux/compositor_focus/app_id_resolver.h"
#include "linux/compositor_focus/compositor_application_focus.h"

#include "common/rect.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

typedef struct _GDBusConnection GDBusConnection;
typedef struct _GMainContext GMainContext;
typedef struct _GMainLoop GMainLoop;

namespace vortixa::compositor_focus {

/// The D-Bus name, object and interface the KWin script and the GNOME Shell extension report to. Two methods,
/// each with the window's desktop entry name (as the compositor knows it; may be empty), its app id or window
/// class, and its process id as text ("0" when unknown); all three empty for no window (the desktop):
/// `ActiveWindow(sss)` for the focused window and `PointerWindow(sss)` for the one under the pointer.
inline constexpr const char* kReportBusName = "app.vortixa.Vortixa.WindowReports";
inline constexpr const char* kReportObjectPath = "/app/vortixa/Vortixa/WindowReports";
inline constexpr const char* kReportInterface = "app.vortixa.Vortixa.WindowReports1";
/// The GNOME Shell extension also reads the pointer for Vortixa while a stroke is drawn: `Start` and `Stop` on this
/// object at GNOME Shell's bus name, which only the owner of `kReportBusName` may call; meanwhile it sends
/// `PointerAt(ddu)` to the report object: the position in desktop logical coordinates and the reading's time in
/// milliseconds of CLOCK_MONOTONIC (Wayland's clock), each time the position changes.
inline constexpr const char* kPointerObjectPath = "/app/vortixa/Vortixa/Pointer";
inline constexpr const char* kPointerInterface = "app.vortixa.Vortixa.PointerReadings1";

/// The compositor component that reports, and what to do when its bus name appears (load a script) and at the
/// end. Reports are taken only from the connection that owns `bus_name` (org.kde.KWin, org.gnome.Shell): any other
/// peer on the session bus is refused, so no program can steer which applications are excluded.
struct ReportPeer {
    FocusSource source = FocusSource::KWinScript;
    std::string bus_name;
    /// On the service's thread, each time `bus_name` gets an owner while our name is held.
    std::function<void(GDBusConnection*)> attach;
    /// On the service's thread, before the connection closes at the end.
    std::function<void(GDBusConnection*)> detach;
};

/// Receives the reports of `peer` on a session-bus connection and thread of its own (a GLib main context of its
/// own, so neither the main loop nor the input path waits for it) and stores them in `focus`, resolved to desktop
/// entries (the process's program helps; Vortixa's own windows are known by process id). `focus` reports for the
/// peer's source from its first report until its bus name loses its owner.
class FocusReportService {
public:
    /// `bus_address` empty: the session bus.
    FocusReportService(std::shared_ptr<CompositorApplicationFocus> focus, AppIdResolver::EntrySource entries,
                       ReportPeer peer, std::string bus_address = {});
    ~FocusReportService();
    FocusReportService(const FocusReportService&) = delete;
    FocusReportService& operator=(const FocusReportService&) = delete;

    /// Waits at most `limit` until the service holds its bus name (true) or has given up (false).
    bool wait_until_ready(std::chrono::milliseconds limit) const;

    /// From now until `stop_reading_pointer`: asks the peer for the pointer's positions (see `kPointerObjectPath`)
    /// and passes each to `report` on the service's thread. A peer that offers none sends nothing.
    void read_pointer(std::function<void(Point, std::uint32_t)> report);
    void stop_reading_pointer();

    struct Context;

private:
    void run();

    std::unique_ptr<Context> m_context;
    std::thread m_thread;
};

}  // namespace vortixa::compositor_focus
