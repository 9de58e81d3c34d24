#pragma once

#include "common/result.h"
#include "config/app_config.h"
#include "config/binding_editing.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

/// Importing a gesture set: each gesture gets a new id and is checked against the gestures already there and the
/// set's gestures before it, and the user decides for each conflicting one whether it is skipped or replaces the
/// one it conflicts with. The import is one edit: every gesture goes in, or (on any refusal) none.
namespace vortixa::recognition {

/// A gesture of the file as it would be imported: a new id, its samples as stored, and its conflict
/// (`gesture_conflict_with_recognizer`; level None when there is none) with the configuration as it would be with
/// the set's earlier gestures added; `conflict_in_set` when the gesture it is like is one of those (named by its
/// new id), which two gestures of one shape in one set would otherwise both be added and then collide.
struct ImportCandidate {
    config::GestureBinding binding;
    config::GestureConflict conflict;
    bool conflict_in_set = false;
};

std::vector<ImportCandidate> prepare_import(const config::AppConfig& config,
                                            std::vector<config::GestureBinding> incoming);

enum class ImportChoice { Add, Skip, Replace };  // "add", "skip", "replace"

/// What to do with one gesture of the set: add it, skip it, or let it take the place of the binding `replaces`
/// (the one it conflicts with): a gesture already there, or one of the set's earlier gestures (by the id it was
/// prepared with), which is then not imported itself.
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
/// gestures imported before it) is refused with `kGestureConflictDuplicateCode`. A gesture that replaces an earlier
/// one of the set takes its place (and its count: the earlier one counts as skipped); one replacing an earlier
/// gesture that was skipped is added. A refusal leaves `config` as it was.
Result<ImportOutcome> apply_import(config::AppConfig& config, const std::vector<config::GestureBinding>& bindings,
                                   const std::vector<ImportDecision>& decisions);

}  // namespace vortixa::recognition
