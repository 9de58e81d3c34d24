#pragma once

#include "harness/child_process.h"
#include "harness/environment.h"
#include "harness/test_client.h"
#include "harness/x_driver.h"
#include "harness/x_session.h"

#include <chrono>
#include <filesystem>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace vortixa::integration {

/// The real vortixa executable, started inside its own `dbus-run-session` with a temporary home on an
/// XSession. Write the configuration (`write_config`) before starting it.
class VortixaProcess {
public:
    struct Options {
        std::vector<std::string> arguments;
        /// Extra variables for the program (after the session's and the home's).
        std::vector<std::pair<std::string, std::string>> environment;
        /// Variables removed from the program's environment (for example DISPLAY).
        std::vector<std::string> unset;
        /// A desktop notification service owns its name on the bus before the program starts and records what it
        /// is asked to show (`notifications`).
        bool notification_service = false;
    };

    VortixaProcess(const XSession& session, const TempHome& home, Options options);
    VortixaProcess(const XSession& session, const TempHome& home) : VortixaProcess(session, home, Options{}) {}
    VortixaProcess(const VortixaProcess&) = delete;
    VortixaProcess& operator=(const VortixaProcess&) = delete;
    ~VortixaProcess();

    /// The vortixa process itself (the child of dbus-run-session), or -1 before it exists.
    pid_t pid();
    bool running();
    /// Sends `signal` to vortixa and waits for the session to end; returns vortixa's wait status as
    /// dbus-run-session reports it, or nothing when it did not end in time.
    std::optional<int> stop(int signal, std::chrono::milliseconds timeout = std::chrono::seconds(5));

    std::string standard_error() const;
    std::string standard_output() const;
    std::vector<std::string> debug_log() const;
    /// Lines of debug.log without their "[milliseconds] " prefix.
    std::vector<std::string> debug_messages() const;
    std::vector<std::string> recognition_traces() const;
    /// What the program asked the notification service to show, as {summary, body}, in order (with
    /// `Options::notification_service`).
    std::vector<std::pair<std::string, std::string>> notifications() const;
    /// The payloads of the page events vortixa traced on standard output ("event {name} {json}", turned on with
    /// VORTIXA_PRINT_EVENTS=1 for every process started here) for `name`, in order.
    std::vector<nlohmann::json> events(const std::string& name) const;

private:
    const TempHome& m_home;
    std::filesystem::path m_log_dir;
    std::unique_ptr<ChildProcess> m_session;
};

/// Ends a still running vortixa with SIGTERM and expects a clean exit with status 0 (a test's tear-down).
void expect_clean_stop(VortixaProcess& vortixa);

/// The vortixa executable under test.
std::filesystem::path vortixa_executable();

/// Writes `json` as the configuration the next VortixaProcess of `home` reads.
void write_config(const TempHome& home, const std::string& json);

/// Waits until vortixa's listener answers trigger presses: clicks `button` at `where` with `modifiers` held, until
/// debug.log shows a new "input-" line. Returns false on time-out.
bool wait_until_listening(VortixaProcess& vortixa, XConnection& x, Point where, int button = 3,
                          const std::vector<std::string>& modifiers = {},
                          std::chrono::milliseconds timeout = std::chrono::seconds(10));

/// The same with the probe clicks over `client`: each probe goes only once the one before it has landed, so that a
/// slow listener never joins two probes into one click, and it returns once the probe the listener took has been
/// replayed to the client: then nothing of the probes is still on its way there.
bool wait_until_listening(VortixaProcess& vortixa, XConnection& x, const TestClient& client, Point where,
                          int button = 3, const std::vector<std::string>& modifiers = {},
                          std::chrono::milliseconds timeout = std::chrono::seconds(10));

/// A shell command for a runShellCommand action that appends the wall-clock time in nanoseconds to `marker`
/// (one line per run), so a test sees how often and when the action ran.
std::string marker_command(const std::filesystem::path& marker);

}  // namespace vortixa::integration
