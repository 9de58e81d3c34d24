/*
 * Runs an Xvfb server, openbox and xcompmgr as child processes and splits the screen into monitors
 * by running xrandr. The server has to come first: the display string it yields goes into the
 * environment of the later children and into the connections that check on them. Starting a
 * long-running child blocks until it proves usable, or throws with that child's log in the
 * message. Stopping goes the other way round, clients before server.
 */
#include "harness/x_session.h"

#include "harness/run_until.h"
#include "harness/x_driver.h"

#include <stdexcept>

#include <sys/wait.h>

namespace vortixa::integration {

XSession::XSession() : XSession(Options{}) {}

// If a step throws, the destructor does not run. The members are then destroyed in reverse order
// of declaration, which still lets go of the compositor and window manager before the server, and
// of the home folder with the logs last.
XSession::XSession(Options options) : m_options(options) {
    start_server();
    if (m_options.window_manager)
        start_window_manager();
    set_up_monitors();
}

XSession::~XSession() {
    m_compositor.reset();
    m_window_manager.reset();
    m_server.reset();
}

// Built anew on each call, so after restart_server it names the new display, while a copy taken
// earlier still names the old one.
std::vector<std::pair<std::string, std::string>> XSession::environment() const {
    auto environment = m_home.environment();
    environment.emplace_back("DISPLAY", m_display);
    return environment;
}

void XSession::start_server() {
    ChildOptions options;
    // Width, height and colour depth in one word: the default options give "1280x800x24".
    const std::string screen = std::to_string(m_options.width) + "x" + std::to_string(m_options.height) + "x24";
    options.argv = {"Xvfb"};
    // -displayfd lets the server pick a free display number and tells it once it accepts connections.
    for (const char* argument : {"-displayfd", "3", "-screen", "0"})
        options.argv.emplace_back(argument);
    options.argv.push_back(screen);
    // Without -noreset the server would reset itself when its last client disconnects. In a
    // session without a window manager each xrandr run can be that last client, and the monitors
    // it set would be lost.
    for (const char* argument : {"-nolisten", "tcp", "-noreset", "+extension", "XTEST"})
        options.argv.emplace_back(argument);
    // Must be the same descriptor number as the "3" passed after -displayfd above.
    options.extra_write_fd = 3;
    options.stderr_path = m_home.home() / "xvfb.log";
    m_server = std::make_unique<ChildProcess>(options);
    const auto number = LineReader(m_server->extra_pipe()).next(std::chrono::seconds(10));
    if (!number)
        throw std::runtime_error("Xvfb did not start: " + read_file(m_home.home() / "xvfb.log"));
    // The server writes the bare number, so a line "5" becomes ":5".
    m_display = ":" + *number;
}

void XSession::start_window_manager() {
    ChildOptions options;
    options.argv = {"openbox", "--sm-disable"};
    options.environment = environment();
    options.stderr_path = m_home.home() / "openbox.log";
    m_window_manager = std::make_unique<ChildProcess>(options);
    XConnection connection(m_display);
    // The framing probe runs only once the window manager has announced itself. Each of the two
    // waits has its own ten seconds, and one probe takes up to 500 ms of the second.
    if (!run_until([&] { return connection.window_manager_running(); }, std::chrono::seconds(10)) ||
        !run_until([&] { return connection.window_manager_frames_windows(std::chrono::milliseconds(500)); },
                   std::chrono::seconds(10), std::chrono::milliseconds(0)))
        throw std::runtime_error("openbox did not start: " + read_file(m_home.home() / "openbox.log"));
}

void XSession::start_compositor() {
    if (m_compositor)
        return;
    ChildOptions options;
    options.argv = {"xcompmgr"};
    options.environment = environment();
    options.stderr_path = m_home.home() / "xcompmgr.log";
    m_compositor = std::make_unique<ChildProcess>(options);
    XConnection connection(m_display);
    if (!run_until([&] { return connection.compositor_running(); }, std::chrono::seconds(10)))
        throw std::runtime_error("xcompmgr did not start: " + read_file(m_home.home() / "xcompmgr.log"));
}

void XSession::stop_compositor() {
    if (!m_compositor)
        return;
    // The child has to go before the wait: the server frees a selection when its owner's
    // connection closes.
    m_compositor.reset();
    XConnection connection(m_display);
    if (!run_until([&] { return !connection.compositor_running(); }, std::chrono::seconds(10)))
        throw std::runtime_error("the compositing selection is still owned after xcompmgr ended");
}

void XSession::stop_server() {
    m_compositor.reset();
    m_window_manager.reset();
    m_server.reset();
}

// Repeats the constructor's steps with the stored options. A compositor that ran before is not
// started again, and connections have to be opened anew on the new display.
void XSession::restart_server() {
    start_server();
    if (m_options.window_manager)
        start_window_manager();
    set_up_monitors();
}

void XSession::set_up_monitors() const {
    for (size_t index = 0; index < m_options.monitors.size(); ++index) {
        // The server's single output "screen" goes to the first monitor, which replaces the automatic monitor
        // that otherwise covers the whole screen.
        if (!set_monitor(m_options.monitors[index], index == 0 ? "screen" : "none"))
            throw std::runtime_error("xrandr could not set monitor " + m_options.monitors[index].name);
    }
}

bool XSession::set_monitor(const Monitor& monitor, const std::string& output) const {
    // Physical sizes for 96 dots per inch.
    const auto millimetres = [](int pixels) { return std::to_string(pixels * 254 / 960); };
    // The factor 254 / 960 is 25.4 mm per inch over 96 dots in whole numbers, rounded down. A 1280
    // x 800 monitor at the origin gives "1280/338x800/211+0+0".
    return xrandr({"--setmonitor", monitor.name,
                   std::to_string(monitor.width) + "/" + millimetres(monitor.width) + "x" +
                       std::to_string(monitor.height) + "/" + millimetres(monitor.height) + "+" +
                       std::to_string(monitor.x) + "+" + std::to_string(monitor.y),
                   output});
}

bool XSession::delete_monitor(const std::string& name) const { return xrandr({"--delmonitor", name}); }

bool XSession::xrandr(std::vector<std::string> arguments) const {
    ChildOptions options;
    options.argv = {"xrandr"};
    options.argv.insert(options.argv.end(), arguments.begin(), arguments.end());
    options.environment = environment();
    ChildProcess process(options);
    const auto status = process.wait_for_exit(std::chrono::seconds(10));
    // No exit status in time, death by a signal and a non-zero exit code all count as failure.
    // WEXITSTATUS has a meaning only after WIFEXITED holds.
    return status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
}

}  // namespace vortixa::integration
