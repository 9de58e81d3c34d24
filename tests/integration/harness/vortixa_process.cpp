#include "harness/vortixa_process.h"

#include "harness/run_until.h"

#include <signal.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#ifndef VORTIXA_STATUS_NOTIFIER_WATCHER
#error "VORTIXA_STATUS_NOTIFIER_WATCHER must name the status-notifier watcher program"
#endif
#ifndef VORTIXA_NOTIFICATION_SERVER
#error "VORTIXA_NOTIFICATION_SERVER must name the notification server program"
#endif
#ifndef VORTIXA_EXECUTABLE
#error "VORTIXA_EXECUTABLE must name the vortixa program"
#endif

namespace vortixa::integration {

std::filesystem::path vortixa_executable() { return VORTIXA_EXECUTABLE; }

VortixaProcess::VortixaProcess(const XSession& session, const TempHome& home, Options options)
    : m_home(home), m_log_dir(home.home() / "vortixa-run") {
    std::filesystem::create_directories(m_log_dir);
    ChildOptions child;
    child.argv = {"dbus-run-session", "--"};
    // With VORTIXA_TEST_TRAY_HOST set, a status-notifier watcher owns its name on the bus before the program starts,
    // as a panel does on most desktops, so the tray icon registers with it instead of falling back to a status icon.
    // The sanitizer runs need it: the indicator library's fallback reads one element past the end of GTK's icon
    // search-path array, which AddressSanitizer's allocator can turn into a crash inside that library.
    if (const char* host = std::getenv("VORTIXA_TEST_TRAY_HOST"); host && *host) {
        const auto ready = m_log_dir / "tray-host-ready";
        child.argv.insert(
            child.argv.end(),
            {"sh", "-c", "\"$0\" > \"$1\" & while [ ! -s \"$1\" ]; do sleep 0.02; done; shift; exec \"$@\"",
             VORTIXA_STATUS_NOTIFIER_WATCHER, ready.string()});
    }
    if (options.notification_service) {
        const auto ready = m_log_dir / "notification-service-ready";
        child.argv.insert(
            child.argv.end(),
            {"sh", "-c", "\"$0\" \"$1\" > \"$2\" & while [ ! -s \"$2\" ]; do sleep 0.02; done; shift 2; exec \"$@\"",
             VORTIXA_NOTIFICATION_SERVER, (m_log_dir / "notifications").string(), ready.string()});
    }
    child.argv.push_back(vortixa_executable().string());
    for (auto& argument : options.arguments)
        child.argv.push_back(argument);
    child.environment = session.environment();
    for (auto& entry : home.environment())
        child.environment.push_back(entry);
    // Page events are traced on standard output, where `events` reads them.
    child.environment.emplace_back("VORTIXA_PRINT_EVENTS", "1");
    for (auto& entry : options.environment)
        child.environment.push_back(entry);
    child.unset = options.unset;
    child.stdout_path = m_log_dir / "stdout.txt";
    child.stderr_path = m_log_dir / "stderr.txt";
    m_session = std::make_unique<ChildProcess>(child);
}

VortixaProcess::~VortixaProcess() {
    if (running())
        stop(SIGTERM);
}

pid_t VortixaProcess::pid() {
    const auto session_pid = std::to_string(m_session->pid());
    std::istringstream children(read_file("/proc/" + session_pid + "/task/" + session_pid + "/children"));
    // dbus-run-session starts the bus daemon and the program; the program is the child running our executable.
    for (pid_t child = 0; children >> child;) {
        // With an error code instead of an exception, a child that ended since the list was read
        // is just passed over.
        std::error_code error;
        const auto exe = std::filesystem::read_symlink("/proc/" + std::to_string(child) + "/exe", error);
        if (!error && exe.filename() == vortixa_executable().filename())
            return child;
    }
    return -1;
}

bool VortixaProcess::running() { return m_session->running(); }

std::optional<int> VortixaProcess::stop(int signal, std::chrono::milliseconds timeout) {
    const pid_t program = pid();
    // `pid` may give -1, and kill(-1) would signal every process this user is allowed to signal.
    if (program > 0)
        ::kill(program, signal);
    return m_session->wait_for_exit(timeout);
}

std::string VortixaProcess::standard_error() const { return read_file(m_log_dir / "stderr.txt"); }
std::string VortixaProcess::standard_output() const { return read_file(m_log_dir / "stdout.txt"); }

std::vector<std::string> VortixaProcess::debug_log() const { return read_lines(m_home.vortixa_dir() / "debug.log"); }

std::vector<std::string> VortixaProcess::debug_messages() const {
    std::vector<std::string> messages;
    for (const auto& line : debug_log()) {
        // In "[123] input-x" the "] " is at 4, so the text from 6 on is kept; a line without it
        // stays whole.
        const auto end = line.find("] ");
        messages.push_back(end == std::string::npos ? line : line.substr(end + 2));
    }
    return messages;
}

std::vector<std::pair<std::string, std::string>> VortixaProcess::notifications() const {
    std::vector<std::pair<std::string, std::string>> shown;
    std::istringstream records(read_file(m_log_dir / "notifications"));
    for (std::string record; std::getline(records, record, '\x1e');) {
        const auto separator = record.find('\x1f');
        if (separator != std::string::npos)
            shown.emplace_back(record.substr(0, separator), record.substr(separator + 1));
    }
    return shown;
}

std::vector<std::string> VortixaProcess::recognition_traces() const {
    return read_lines(m_home.vortixa_dir() / "recognition.jsonl");
}

std::vector<nlohmann::json> VortixaProcess::events(const std::string& name) const {
    std::vector<nlohmann::json> payloads;
    // The trailing space keeps the name "drag" from matching a line for "drag-end". A payload that
    // is not valid JSON becomes a discarded value in the result instead of an exception.
    const std::string prefix = "event " + name + " ";
    for (const auto& line : read_lines(m_log_dir / "stdout.txt"))
        if (line.rfind(prefix, 0) == 0)
            payloads.push_back(nlohmann::json::parse(line.substr(prefix.size()), nullptr, false));
    return payloads;
}

void expect_clean_stop(VortixaProcess& vortixa) {
    if (!vortixa.running())
        return;
    const auto status = vortixa.stop(SIGTERM);
    EXPECT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0)
        << (status ? describe_status(*status) : "still running") << "\n"
        << vortixa.standard_error();
}

void write_config(const TempHome& home, const std::string& json) {
    write_file(home.vortixa_dir() / "config.json", json);
}

namespace {

size_t input_lines(const VortixaProcess& vortixa) {
    size_t count = 0;
    for (const auto& message : vortixa.debug_messages())
        count += message.rfind("input-", 0) == 0;
    return count;
}

std::chrono::milliseconds left_until(std::chrono::steady_clock::time_point deadline) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
}

}  // namespace

bool wait_until_listening(VortixaProcess& vortixa, XConnection& x, Point where, int button,
                          const std::vector<std::string>& modifiers, std::chrono::milliseconds timeout) {
    const size_t before = input_lines(vortixa);
    x.move_to(where);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (left_until(deadline).count() > 0) {
        if (!vortixa.running())
            return false;
        x.draw(button, {where}, modifiers);
        if (run_until([&] { return input_lines(vortixa) > before; }, std::chrono::milliseconds(250)))
            return true;
    }
    return false;
}

bool wait_until_listening(VortixaProcess& vortixa, XConnection& x, const TestClient& client, Point where, int button,
                          const std::vector<std::string>& modifiers, std::chrono::milliseconds timeout) {
    const auto count = [&](bool keys) {
        size_t n = 0;
        for (const auto& event : client.input_events())
            n += (event.kind == "key" || event.kind == "keyup") == keys;
        return n;
    };
    const size_t before = input_lines(vortixa);
    x.move_to(where);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (left_until(deadline).count() > 0) {
        if (!vortixa.running())
            return false;
        const size_t keys = count(true);
        const size_t clicks = count(false);
        x.draw(button, {where}, modifiers);
        // A probe the listener does not take reaches the client at once. Held with a modifier it may go to the
        // window manager's binding of that button instead (openbox resizes on Alt and the right button); its
        // modifier keys always reach the client, and they were sent after the click, so once they are there the
        // click is wherever it went. Without a modifier, the click itself must arrive.
        const bool landed =
            modifiers.empty()
                ? run_until([&] { return count(false) >= clicks + 2; }, left_until(deadline))
                : run_until([&] { return count(true) >= keys + 2 * modifiers.size(); }, left_until(deadline));
        if (!landed)
            return false;
        if (run_until([&] { return input_lines(vortixa) > before; }, std::chrono::milliseconds(250)))
            // The listener took this probe: it replays the click to the client.
            return run_until([&] { return count(false) >= clicks + 2; }, left_until(deadline));
    }
    return false;
}

// %N always has nine digits, so joined to %s it gives nanoseconds since the epoch, the same scale
// as the value `draw` returns.
std::string marker_command(const std::filesystem::path& marker) { return "date +%s%N >> '" + marker.string() + "'"; }

}  // namespace vortixa::integration
