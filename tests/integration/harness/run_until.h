#pragma once

#include <chrono>
#include <functional>

namespace vortixa::integration {

/// Polls `predicate` every few milliseconds until it holds or `timeout` passes. Returns the last result. Use it
/// instead of fixed sleeps: it waits only as long as the behaviour needs.
bool run_until(const std::function<bool()>& predicate, std::chrono::milliseconds timeout,
               std::chrono::milliseconds interval = std::chrono::milliseconds(5));

/// Sleeps for a short, fixed time. Only for pacing input (for example the samples of a drawn stroke), never for
/// waiting on an outcome.
void pace(std::chrono::microseconds duration);

}  // namespace vortixa::integration
