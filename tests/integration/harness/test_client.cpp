/*
 * Runs the client program and turns the lines it prints into a list of events that tests can
 * query. The constructor reads the output itself up to the "ready" line, then hands it to a reader
 * thread that appends to m_events under m_mutex. The waiting methods poll copies of that list, so
 * they never hold up the reader for long.
 */
#include "harness/test_client.h"

#include "harness/run_until.h"
#include "harness/x_driver.h"

#include <sstream>
#include <stdexcept>

#ifndef VORTIXA_TEST_CLIENT
#error "VORTIXA_TEST_CLIENT must name the test client program"
#endif

namespace vortixa::integration {

// A press of button 1 reads "press 1 at 250,150 state=0"; a key shows its unshifted keysym, not
// the typed one.
std::string ClientEvent::describe() const {
    std::ostringstream text;
    text << kind;
    if (kind == "press" || kind == "release")
        text << ' ' << button << " at " << x << ',' << y;
    if (!keysym.empty())
        text << ' ' << keysym;
    text << " state=" << state;
    return text.str();
}

TestClient::TestClient(const XSession& session, Options options) : m_options(std::move(options)) {
    ChildOptions child;
    child.argv = {VORTIXA_TEST_CLIENT, "--geometry",
                  std::to_string(m_options.x) + "," + std::to_string(m_options.y) + "," +
                      std::to_string(m_options.width) + "," + std::to_string(m_options.height),
                  "--class", m_options.wm_class};
    child.environment = session.environment();
    child.pipe_stdout = true;
    m_process = std::make_unique<ChildProcess>(child);
    m_output.emplace(m_process->stdout_pipe());
    // Lines before "ready" are dropped, and the five seconds apply to each line rather than to the
    // whole start. "ready 4194305" sets m_window to 4194305, the digits after the six characters
    // of the prefix.
    while (m_window == 0) {
        const auto line = m_output->next(std::chrono::seconds(5));
        if (!line)
            throw std::runtime_error("test client did not start");
        if (line->rfind("ready ", 0) == 0)
            m_window = std::stoul(line->substr(6));
    }
    // The reader takes its stop token as an argument: m_reader itself is still being assigned when it starts.
    m_reader = std::jthread([this](std::stop_token stop) { read_loop(stop); });
    // Keys of shortcut actions go to the focused window: wait until the window manager has focused the client.
    // The window manager names the active window in a root property, which can come before the server has moved
    // the input focus (a key sent in between goes to the window that had it): both are waited for.
    XConnection connection(session.display());
    if (!run_until([&] { return connection.active_window() == m_window && connection.focus_within(m_window); },
                   std::chrono::seconds(5)))
        throw std::runtime_error("test client did not become the focused, active window");
}

// Stopping the child first lets the reader find its process ended. m_reader is declared last, so
// it is destroyed, and thereby joined, before the output, list and mutex that its loop uses.
TestClient::~TestClient() {
    m_process->stop();
    m_reader.request_stop();
}

void TestClient::read_loop(const std::stop_token& stop) {
    while (true) {
        // The short limit bounds how long a silent client can keep the loop from noticing a stop
        // request.
        const auto line = m_output->next(std::chrono::milliseconds(200));
        if (!line) {
            // No line can mean a quiet client as well as the end of its output, so the process and
            // the stop token decide whether to go on.
            if (!m_process->running() || stop.stop_requested())
                return;
            continue;
        }
        std::istringstream in(*line);
        ClientEvent event;
        // Taken before parsing and locking, so that waiting for the mutex does not count as
        // latency.
        event.received = std::chrono::steady_clock::now();
        in >> event.kind;
        // "press 1 250 150 0" fills button, x, y and state in that order. Kinds matched by neither
        // branch, such as "focus-in", keep the default fields.
        if (event.kind == "press" || event.kind == "release")
            in >> event.button >> event.x >> event.y >> event.state;
        else if (event.kind == "key" || event.kind == "keyup")
            in >> event.keysym >> event.state >> event.typed;
        std::lock_guard lock(m_mutex);
        m_events.push_back(event);
    }
}

// Returns a copy, which the caller can go through while the reader appends.
std::vector<ClientEvent> TestClient::events() const {
    std::lock_guard lock(m_mutex);
    return m_events;
}

std::vector<ClientEvent> TestClient::input_events() const {
    std::vector<ClientEvent> result;
    // Locking happens inside events(); holding m_mutex here as well would deadlock, as it is not
    // recursive.
    for (auto& event : events())
        if (event.kind != "focus-in")
            result.push_back(event);
    return result;
}

void TestClient::clear() {
    std::lock_guard lock(m_mutex);
    m_events.clear();
}

bool TestClient::wait_for(const std::function<bool(const std::vector<ClientEvent>&)>& predicate,
                          std::chrono::milliseconds timeout) const {
    // The predicate gets a fresh copy on each poll and runs without the lock, so it may call this
    // client's other methods.
    return run_until([&] { return predicate(input_events()); }, timeout);
}

bool TestClient::wait_for_count(size_t count, std::chrono::milliseconds timeout) const {
    // More events than asked for also pass, and the count starts again after clear().
    return wait_for([count](const std::vector<ClientEvent>& events) { return events.size() >= count; }, timeout);
}

bool TestClient::wait_for_quiet(std::chrono::milliseconds quiet, std::chrono::milliseconds timeout) const {
    // Focus changes count here too, unlike in the other waits. The quiet period starts at the call
    // and restarts with each change seen: with 300 ms asked and an event at 200 ms, success comes
    // at about 500 ms.
    size_t seen = events().size();
    auto changed = std::chrono::steady_clock::now();
    return run_until(
        [&] {
            const size_t now = events().size();
            if (now != seen) {
                seen = now;
                changed = std::chrono::steady_clock::now();
            }
            return std::chrono::steady_clock::now() - changed >= quiet;
        },
        timeout);
}

std::string TestClient::describe() const {
    std::string text;
    for (const auto& event : input_events())
        text += event.describe() + "\n";
    return text.empty() ? "(no events)\n" : text;
}

}  // namespace vortixa::integration
