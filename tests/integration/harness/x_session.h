#pragma once

#include "harness/child_process.h"
#include "harness/environment.h"

#include <memory>
#include <string>
#include <vector>

namespace vortixa::integration {

/// One X server (Xvfb on a free display number, 1280 x 800) with the openbox window manager, so that the active
/// window and focus behave as on a desktop. Start it once per test fixture (SetUpTestSuite): starting takes a
/// few hundred milliseconds.
class XSession {
public:
    struct Options {
        int width = 1280;
        int height = 800;
        bool window_manager = true;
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

    /// Stops the X server (and openbox); used to test a lost display. `restart` brings a server back on the same
    /// display number.
    void stop_server();
    void restart_server();

private:
    void start_server(const std::string& display_number);
    void start_window_manager();

    Options m_options;
    TempHome m_home;
    std::string m_display;
    std::unique_ptr<ChildProcess> m_server;
    std::unique_ptr<ChildProcess> m_window_manager;
};

}  // namespace vortixa::integration
