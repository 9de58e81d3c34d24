#pragma once

#include "common/result.h"
#include "config/app_config.h"
#include "config/binding_editing.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

/// Importing a gesture set: each gesture gets a new id and is checked against the gestures already there, and
/// the user decides for each conflicting one whether it is skipped or replaces the one it conflicts with. The
/// import is one edit: every gesture goes in, or (on any refusal) none.
namespace vortixa::recognition {

/// A gesture of the file as it would be imported: a new id, its samples as stored, and its conflict with the
/// configuration (`gesture_conflict_with_recognizer`; level None when there is none).
struct ImportCandidate {
    config::GestureBinding binding;
    config::GestureConflict conflict;
};

std::vector<ImportCandidate> prepare_import(const config::AppConfig& config,
                                            std::vector<config::GestureBinding> incoming);

enum class ImportChoice { Add, Skip, Replace };  // "add", "skip", "replace"

/// What to do with one gesture of the set: add it, skip it, or let it take the place of the binding `replaces`
/// (the one it conflicts with).
struct ImportDecision {
    ImportChoice choice = ImportChoice::Add;
    std::optional<std::string> replaces;
};

struct ImportOutcome {
    std::size_t added = 0;
    std::size_t replaced = 0;
    std::size_t skipped = 0;
};

/// Error code of an import decision that names a binding that is no longer there (the page translates it).
inline constexpr char kImportReplacedGoneCode[] = "import-replaced-gone";

/// Applies the decisions (one per binding, in order) to `config`. Every gesture taken gets a fresh id and its
/// actions are validated; one added beside a gesture it duplicates (`config::gesture_conflict`, also among the
/// gestures imported before it) is refused with `kGestureConflictDuplicateCode`. A refusal leaves `config` as it
/// was.
Result<ImportOutcome> apply_import(config::AppConfig& config, const std::vector<config::GestureBinding>& bindings,
                                   const std::vector<ImportDecision>& decisions);

}  // namespace vortixa::recognition
