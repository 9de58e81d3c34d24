#pragma once

#include "harness/child_process.h"
#include "harness/environment.h"

#include <memory>
#include <string>
#include <vector>

namespace vortixa::integration {

/// One X server (Xvfb on a free display number, 1280 x 800 unless the options say otherwise) with the openbox window
/// manager, so that the active window and focus behave as on a desktop. Start it once per test fixture
/// (SetUpTestSuite): starting takes a few hundred milliseconds.
class XSession {
public:
    /// A RandR monitor: a named rectangle of the screen, as `xrandr --setmonitor` makes one.
    struct Monitor {
        std::string name;
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
    };

    struct Options {
        int width = 1280;
        int height = 800;
        bool window_manager = true;
        /// Splits the screen into these monitors (the first one takes the server's only output, the others are
        /// virtual), as a user splits a wide screen. Empty: the whole screen is one monitor.
        std::vector<Monitor> monitors;
    };

    XSession();
    explicit XSession(Options options);
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;
    ~XSession();

    /// ":N".
    const std::string& display() const { return m_display; }
    int width() const { return m_options.width; }
    int height() const { return m_options.height; }
    /// DISPLAY plus the temporary home openbox runs with; pass it to every child of the session.
    std::vector<std::pair<std::string, std::string>> environment() const;

    /// Adds (or replaces) a monitor without an output of its own; false when xrandr fails.
    bool set_monitor(const Monitor& monitor) const { return set_monitor(monitor, "none"); }
    /// Removes a monitor, as unplugging a display does; false when xrandr fails.
    bool delete_monitor(const std::string& name) const;

    /// Starts the xcompmgr compositing manager and waits until it owns the screen's compositing selection, or
    /// stops it and waits until the selection is free. Throws when that does not happen in time.
    void start_compositor();
    void stop_compositor();
    bool compositor_started() const { return m_compositor != nullptr; }

    /// Stops the X server (and openbox); used to test a lost display. `restart` brings a server back on a free
    /// display number, which `display()` then names: the old number is the first free one for any X server started
    /// meanwhile on this machine, so it may be taken by the time the new server starts.
    void stop_server();
    void restart_server();

private:
    void start_server();
    void start_window_manager();
    void set_up_monitors() const;
    bool set_monitor(const Monitor& monitor, const std::string& output) const;
    bool xrandr(std::vector<std::string> arguments) const;

    Options m_options;
    TempHome m_home;
    std::string m_display;
    std::unique_ptr<ChildProcess> m_server;
    std::unique_ptr<ChildProcess> m_window_manager;
    std::unique_ptr<ChildProcess> m_compositor;
};

}  // namespace vortixa::integration
