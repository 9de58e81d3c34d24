#pragma once

#include "common/result.h"

#include <nlohmann/json.hpp>

#include <string>

namespace vortixa::actions {

/// The answer of `execute_action_command`: {"ok": true, "message": "Action executed."} or ok false with the
/// failure's message (validation messages included).
struct ActionCommandResult {
    bool ok = false;
    std::string message;

    friend bool operator==(const ActionCommandResult&, const ActionCommandResult&) = default;
};

ActionCommandResult action_command_result(const Result<void>& outcome);

nlohmann::ordered_json to_json(const ActionCommandResult& result);

}  // namespace vortixa::actions
