#pragma once

#include "config/app_config.h"
#include "config/binding_editing.h"

namespace vortixa::recognition {

/// The conflict a recorded gesture has with the others, as the settings page is told before it saves:
/// `config::gesture_conflict`, raised to Similar when one of the candidate's samples would reach another gesture.
/// Each sample is recognized against the configuration as it will be after the save, with the edited binding
/// itself out of the running (its own samples always match them exactly, so they say nothing): if another binding
/// accepts a sample, or rejects it as ambiguous between others, the two gestures overlap and a stroke drawn between
/// them will be rejected as ambiguous. Bindings whose "only in" applications do not meet the candidate's are out of
/// the running, and each sample is recognized over every application where the candidate and a rival both apply. The
/// answer names that binding with its confidence (the most confident one when several samples reach another). Pure; any
/// thread.
config::GestureConflict gesture_conflict_with_recognizer(const config::AppConfig& config,
                                                         const config::GestureBinding& candidate);

}  // namespace vortixa::recognition
