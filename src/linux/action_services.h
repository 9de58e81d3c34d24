#pragma once

#include "actions/action_execution.h"

#include <memory>

namespace vortixa::linux_backend {

/// The real action facilities: GIO launching, "sh" "-lc", XTest shortcuts on the environment's DISPLAY. Shared
/// by the gesture path and `execute_action_command`; safe to use from several threads at once.
std::shared_ptr<const actions::ActionServices> make_action_services();

}  // namespace vortixa::linux_backend
