/*
 * Talks to a page of a running WebKitGTK program over the inspector's WebSocket. The paths that
 * inspectable_pages collects from the HTTP listing are what InspectorPage::open takes; open then
 * waits for the page's target, and evaluate sends expressions to that target, reading messages
 * until its own answer comes. Each call turns its time-out into one deadline that its reads share.
 */
#include "harness/remote_page.h"

#include <regex>
#include <set>

namespace vortixa::integration {
namespace {

using Clock = std::chrono::steady_clock;
using nlohmann::json;

// Stops at zero, since a deadline already passed would otherwise give a negative wait.
std::chrono::milliseconds left_until(Clock::time_point deadline) {
    return std::max(std::chrono::milliseconds(0),
                    std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()));
}

// Malformed text gives a discarded value instead of an exception; callers drop it through their
// is_object() checks.
json parse(const std::string& text) { return json::parse(text, nullptr, false); }

}  // namespace

std::unique_ptr<InspectorPage> InspectorPage::open(int port, const std::string& socket_path,
                                                   std::chrono::milliseconds timeout) {
    // Taken before connecting, so that both steps share the limit: with 5 s allowed and 2 s spent
    // connecting, 3 s remain for the announcement.
    const auto deadline = Clock::now() + timeout;
    auto socket = WebSocket::open(port, socket_path, timeout);
    if (!socket)
        return nullptr;
    // The server announces the page's target first; every message for the page names it.
    while (auto text = socket->receive_text(left_until(deadline))) {
        const json message = parse(*text);
        if (message.is_object() && message.value("method", "") == "Target.targetCreated") {
            const json& info = message["params"]["targetInfo"];
            if (info.value("type", "") == "page")
                return std::unique_ptr<InspectorPage>(
                    new InspectorPage(std::move(socket), info.value("targetId", ""), socket_path));
        }
    }
    return nullptr;
}

Evaluation InspectorPage::evaluate(const std::string& expression, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    // The page answers the inner id and the inspector the wrapper's outer id. The first call uses
    // 1 and 2, the next 3 and 4; no id is 0, the default read below for messages without one.
    const int inner_id = m_next_id++;
    const int outer_id = m_next_id++;
    const json inner = {{"id", inner_id},
                        {"method", "Runtime.evaluate"},
                        {"params", {{"expression", expression}, {"returnByValue", true}}}};
    // The inner message travels as a string inside the outer one, so its answer has to be parsed a
    // second time.
    const json outer = {{"id", outer_id},
                        {"method", "Target.sendMessageToTarget"},
                        {"params", {{"targetId", m_target}, {"message", inner.dump()}}}};
    if (!m_socket->send_text(outer.dump()))
        return {false, nullptr, "the inspector connection is closed"};

    while (auto text = m_socket->receive_text(left_until(deadline))) {
        const json message = parse(*text);
        if (!message.is_object())
            continue;
        // Only a refusal ends the wait here. A plain acknowledgement of the wrapper carries no
        // result and is skipped by the method check that follows.
        if (message.value("id", 0) == outer_id && message.contains("error"))
            return {false, nullptr, message["error"].value("message", "the inspector refused the message")};
        if (message.value("method", "") != "Target.dispatchMessageFromTarget")
            continue;
        // Answers to evaluations that timed out earlier may still arrive; only this one's id counts.
        const json answer = parse(message["params"].value("message", ""));
        if (!answer.is_object() || answer.value("id", 0) != inner_id)
            continue;
        if (answer.contains("error"))
            return {false, nullptr, answer["error"].value("message", "evaluation failed")};
        const json& result = answer["result"]["result"];
        if (answer["result"].value("wasThrown", false))
            return {false, nullptr, result.value("description", "an exception was thrown")};
        // An undefined result has no "value" member and becomes null, still with ok set.
        return {true, result.contains("value") ? result["value"] : json(nullptr), ""};
    }
    return {false, nullptr, m_socket->is_open() ? "no answer in time" : "the inspector connection closed"};
}

std::vector<std::string> inspectable_pages(int port) {
    const auto listing = http_get(port, "/", std::chrono::seconds(5));
    if (!listing)
        return {};
    // The listing is an HTML page whose "Inspect" buttons open the front-end with ws=<host>/socket/<conn>/<id>/<type>.
    static const std::regex socket_path(R"((/socket/\d+/\d+/WebPage))");
    std::vector<std::string> paths;
    std::set<std::string> seen;
    // The set only filters repeats, while the vector keeps the listing's order: a page whose path
    // appears twice in the HTML is returned once, at its first place.
    for (auto it = std::sregex_iterator(listing->begin(), listing->end(), socket_path); it != std::sregex_iterator();
         ++it) {
        if (seen.insert((*it)[1]).second)
            paths.push_back((*it)[1]);
    }
    return paths;
}

}  // namespace vortixa::integration
