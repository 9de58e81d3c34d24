#pragma once

#include "harness/remote_page.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vortixa::integration {

/// The pages of a running vortixa started with WEBKIT_INSPECTOR_HTTP_SERVER=127.0.0.1:<port>, reached through the
/// remote inspector and known by their window labels ("main", "gesture-overlay", ...).
class VortixaPages {
public:
    explicit VortixaPages(int port) : m_port(port) {}

    /// Connects to every listed page whose bridge is up. True once each of `labels` is reached.
    bool connect(const std::vector<std::string>& labels);
    InspectorPage& page(const std::string& label) { return *m_pages.at(label); }

    /// The value of `expression` in the page, or null when it could not be read.
    nlohmann::json read(const std::string& label, const std::string& expression);
    /// Runs `body`, a function body that may use the control helpers below, in the page; true when it returned
    /// true. Helpers: `visible_text(element)` (the text a user sees, icons left out), `by_name(selector, name)`
    /// (by accessible name), `by_text(root, selector, text)` (by visible text), `press(control)` (clicks it when
    /// it is there and enabled; true when it did).
    bool act(const std::string& label, const std::string& body);

    /// Calls `command` through the page's own bridge without waiting; `answer` tells how it ended.
    int begin_invoke(const std::string& label, const std::string& command,
                     const nlohmann::json& args = nlohmann::json::object());
    /// {"ok": true, "value": ...} or {"ok": false, "error": "..."}; none while the command has not answered.
    std::optional<nlohmann::json> answer(const std::string& label, int call);
    /// `begin_invoke`, then waits for the answer; none on time-out.
    std::optional<nlohmann::json> invoke(const std::string& label, const std::string& command,
                                         const nlohmann::json& args = nlohmann::json::object(),
                                         std::chrono::milliseconds timeout = std::chrono::seconds(30));

private:
    int m_port;
    std::map<std::string, std::unique_ptr<InspectorPage>> m_pages;
    int m_next_call = 1;
};

}  // namespace vortixa::integration
