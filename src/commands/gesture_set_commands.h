#pragma once

#include "commands/command_registry.h"
#include "platform/pickers.h"
#include "shell/app_state.h"

#include <memory>

namespace vortixa::commands {

/// The largest gesture-set file read: far above a set of hundreds of gestures with five samples each, and small
/// enough that a wrong file chosen by mistake costs nothing.
inline constexpr std::uintmax_t kMaxGestureSetBytes = 64u << 20;

/// Registers the sharing of gesture sets: `export_gesture_set` ("ids", an empty list for all; the set written
/// where the user chooses, answering {"path", "count"} or null when the dialog was cancelled), `open_gesture_set`
/// (a set chosen and read: {"path", "gestures": [{"binding", "conflict"}]} with new ids and each gesture's conflict
/// with the configuration, or null; a file that is not a set is refused with its message) on the blocking pool,
/// and `import_gesture_set` ("bindings" as `open_gesture_set` gave them, "decisions": one {"choice": "add" |
/// "skip" | "replace", "replaces": the conflicting binding's id} each), which stores them in one save and answers
/// {"config", "added", "replaced", "skipped"}; a refusal imports nothing.
void register_gesture_set_commands(CommandRegistry& registry, std::shared_ptr<shell::AppState> state,
                                   std::shared_ptr<platform::Pickers> pickers);

}  // namespace vortixa::commands
