#pragma once

#include "common/json_reading.h"

#include <string>

namespace vortixa {

/// Sends native events to the pages of every window. Any thread may call; delivery happens on the main thread,
/// in the order of the calls. A failed delivery is ignored.
class EventBus {
public:
    virtual ~EventBus() = default;
    virtual void emit(const std::string& event, const json::Json& payload) = 0;
};

}  // namespace vortixa
