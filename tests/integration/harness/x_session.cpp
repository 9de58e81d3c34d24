#include "harness/x_session.h"

#include "harness/run_until.h"
#include "harness/x_driver.h"

#include <stdexcept>

namespace vortixa::integration {

XSession::XSession() : XSession(Options{}) {}

XSession::XSession(Options options) : m_options(options) {
    start_server("");
    if (m_options.window_manager)
        start_window_manager();
}

XSession::~XSession() {
    m_window_manager.reset();
    m_server.reset();
}

std::vector<std::pair<std::string, std::string>> XSession::environment() const {
    auto environment = m_home.environment();
    environment.emplace_back("DISPLAY", m_display);
    return environment;
}

void XSession::start_server(const std::string& display_number) {
    ChildOptions options;
    const std::string screen = std::to_string(m_options.width) + "x" + std::to_string(m_options.height) + "x24";
    options.argv = {"Xvfb"};
    if (!display_number.empty())
        options.argv.push_back(display_number);
    // -displayfd lets the server pick a free display number and tells it once it accepts connections.
    for (const char* argument : {"-displayfd", "3", "-screen", "0"})
        options.argv.emplace_back(argument);
    options.argv.push_back(screen);
    for (const char* argument : {"-nolisten", "tcp", "-noreset", "+extension", "XTEST"})
        options.argv.emplace_back(argument);
    options.extra_write_fd = 3;
    options.stderr_path = m_home.home() / "xvfb.log";
    m_server = std::make_unique<ChildProcess>(options);
    const auto number = read_line(m_server->extra_pipe(), std::chrono::seconds(10));
    if (!number)
        throw std::runtime_error("Xvfb did not start: " + read_file(m_home.home() / "xvfb.log"));
    m_display = ":" + *number;
}

void XSession::start_window_manager() {
    ChildOptions options;
    options.argv = {"openbox", "--sm-disable"};
    options.environment = environment();
    options.stderr_path = m_home.home() / "openbox.log";
    m_window_manager = std::make_unique<ChildProcess>(options);
    XConnection connection(m_display);
    if (!run_until([&] { return connection.window_manager_running(); }, std::chrono::seconds(10)) ||
        !run_until([&] { return connection.window_manager_frames_windows(std::chrono::milliseconds(500)); },
                   std::chrono::seconds(10), std::chrono::milliseconds(0)))
        throw std::runtime_error("openbox did not start: " + read_file(m_home.home() / "openbox.log"));
}

void XSession::stop_server() {
    m_window_manager.reset();
    m_server.reset();
}

void XSession::restart_server() {
    start_server(m_display);
    if (m_options.window_manager)
        start_window_manager();
}

}  // namespace vortixa::integration
