#pragma once

#include "harness/web_socket.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vortixa::integration {

/// The outcome of evaluating JavaScript in a page: its value (by value, so plain JSON), or the exception's text.
struct Evaluation {
    bool ok = false;
    nlohmann::json value;  ///< null for undefined
    std::string error;     ///< the thrown exception or why no answer came
};

/// One page of a running WebKitGTK program, reached through WebKit's remote inspector: the program runs with
/// WEBKIT_INSPECTOR_HTTP_SERVER=127.0.0.1:<port>, whose HTTP server lists the inspectable web views, each with a
/// WebSocket endpoint speaking the inspector protocol. Messages for the page go wrapped in
/// Target.sendMessageToTarget to the target the server announces, and come back in
/// Target.dispatchMessageFromTarget.
class InspectorPage {
public:
    /// Connects to the web view listed at `socket_path` ("/socket/1/2/WebPage"); nothing when it does not answer.
    static std::unique_ptr<InspectorPage> open(int port, const std::string& socket_path,
                                               std::chrono::milliseconds timeout);

    /// Evaluates `expression` in the page's main world and returns its value. An expression must produce a value
    /// that survives JSON (strings, numbers, booleans, arrays, plain objects); promises are not awaited.
    Evaluation evaluate(const std::string& expression, std::chrono::milliseconds timeout = std::chrono::seconds(20));

    const std::string& socket_path() const { return m_socket_path; }

private:
    InspectorPage(std::unique_ptr<WebSocket> socket, std::string target, std::string socket_path)
        : m_socket(std::move(socket)), m_target(std::move(target)), m_socket_path(std::move(socket_path)) {}

    std::unique_ptr<WebSocket> m_socket;
    std::string m_target;
    std::string m_socket_path;
    int m_next_id = 1;
};

/// The WebSocket paths of the pages the inspector server on `port` lists now; empty when it is not up yet.
std::vector<std::string> inspectable_pages(int port);

}  // namespace vortixa::integration
