#pragma once

#include "harness/child_process.h"
#include "harness/x_driver.h"
#include "harness/x_session.h"

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace vortixa::integration {

/// One input event as the test client received it.
struct ClientEvent {
    std::string kind;  // "press", "release", "key", "keyup", "focus-in"
    int button = 0;    // press and release
    int x = 0;         // root coordinates of press and release
    int y = 0;
    std::string keysym;  // key and keyup: the key's unshifted keysym ("slash")
    std::string typed;   // key and keyup: the keysym with Shift applied ("question")
    unsigned state = 0;  // X modifier and button state at the event
    /// When the reader thread read the event (for latency measurements).
    std::chrono::steady_clock::time_point received;

    std::string describe() const;
};

/// The vortixa-test-client program: a window at a fixed place that records the clicks and keys it receives.
/// Starts it, waits until it is mapped and focused, and collects its events on a reader thread.
class TestClient {
public:
    struct Options {
        int x = 100;
        int y = 100;
        int width = 600;
        int height = 400;
        std::string wm_class = "VortixaTestClient";
    };

    TestClient(const XSession& session, Options options);
    explicit TestClient(const XSession& session) : TestClient(session, Options{}) {}
    TestClient(const TestClient&) = delete;
    TestClient& operator=(const TestClient&) = delete;
    ~TestClient();

    unsigned long window() const { return m_window; }
    const Options& options() const { return m_options; }
    /// The window's centre in root coordinates.
    Point centre() const { return {m_options.x + m_options.width / 2, m_options.y + m_options.height / 2}; }

    std::vector<ClientEvent> events() const;
    /// Only presses, releases and keys (focus changes left out).
    std::vector<ClientEvent> input_events() const;
    void clear();
    bool wait_for(const std::function<bool(const std::vector<ClientEvent>&)>& predicate,
                  std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
    /// Waits until `count` presses, releases and keys have arrived in all: for events known to be on their way (the
    /// probe clicks of wait_until_listening), so that none of them arrives after the list was cleared.
    bool wait_for_count(size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
    /// Waits until no new event has arrived for `quiet`. Only for a check that nothing more arrives, where there is
    /// no event to wait for; to let known events land, wait for them (wait_for_count).
    bool wait_for_quiet(std::chrono::milliseconds quiet = std::chrono::milliseconds(300),
                        std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;
    /// Describes the events for a failure message.
    std::string describe() const;

private:
    void read_loop(const std::stop_token& stop);

    Options m_options;
    std::unique_ptr<ChildProcess> m_process;
    std::optional<LineReader> m_output;  ///< the client's standard output, from the constructor on
    unsigned long m_window = 0;
    mutable std::mutex m_mutex;
    std::vector<ClientEvent> m_events;
    std::jthread m_reader;
};

}  // namespace vortixa::integration
