#pragma once

#include "config/app_config.h"
#include "gesture/gesture_point.h"
#include "recognition/recognizer.h"

#include <vector>

namespace vortixa::recognition {

/// The verdict on `points` as it would be once `draft` is saved: the configuration with the draft in place of the
/// binding with its id, or appended when none has it (a new draft's empty id then names it in the answer). The
/// draft takes part even while switched off, since the user is trying it out. A draft limited to some
/// applications is tried over the first of them, any other over an application no gesture is limited to. Pure;
/// any thread.
SymbolMatchResult recognize_with_draft(config::AppConfig config, const config::GestureBinding& draft,
                                       const std::vector<gesture::GesturePoint>& points);

}  // namespace vortixa::recognition
