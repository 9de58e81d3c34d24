#pragma once

#include "config/app_config.h"
#include "config/binding_editing.h"

namespace vortixa::recognition {

/// The conflict a recorded gesture has with the others, as the settings page is told before it saves:
/// `config::gesture_conflict`, raised to Similar when the recorded stroke would reach another gesture. The stroke
/// is recognized against the configuration as it will be after the save, with the edited binding itself out of
/// the running (its own template always matches the stroke exactly, so it says nothing): if another binding
/// accepts the stroke, or the stroke is rejected as ambiguous between others, the two gestures overlap and a
/// stroke drawn between them will be rejected as ambiguous. The answer names that binding with its confidence.
/// Pure; any thread.
config::GestureConflict gesture_conflict_with_recognizer(const config::AppConfig& config,
                                                         const config::GestureBinding& candidate);

}  // namespace vortixa::recognition
