#pragma once

#include <nlohmann/json.hpp>

#include <functional>
#include <string>

namespace vortixa::shell {

using Json = nlohmann::ordered_json;

/// Sends native events to the pages of every window. Any thread may call; delivery happens on the main thread,
/// in the order of the calls. A failed delivery is ignored.
class EventBus {
public:
    virtual ~EventBus() = default;
    virtual void emit(const std::string& event, const Json& payload) = 0;
};

/// The main-thread job queue (FIFO). Any thread may post; a post made on the main thread is queued too, never
/// run at once, so that jobs and events keep their order.
class MainThread {
public:
    virtual ~MainThread() = default;
    virtual void post(std::function<void()> job) = 0;
};

}  // namespace vortixa::shell
