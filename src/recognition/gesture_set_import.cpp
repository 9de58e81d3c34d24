#include "recognition/gesture_set_import.h"

#include "actions/action_validation.h"
#include "config/normalization.h"
#include "config/uuid.h"
#include "recognition/gesture_conflict_check.h"

#include <algorithm>

namespace vortixa::recognition {
namespace {

Result<void> validate_actions(const config::GestureBinding& binding) {
    auto checked = actions::validate_action(binding.action);
    if (!checked)
        return make_error(ErrorCode::InvalidArgument, "“" + binding.name + "”: " + checked.error().message);
    for (const auto& entry : binding.action_overrides) {
        checked = actions::validate_action(entry.action);
        if (!checked)
            return make_error(ErrorCode::InvalidArgument, "“" + binding.name + "”: " + checked.error().message);
    }
    return {};
}

}  // namespace

std::vector<ImportCandidate> prepare_import(const config::AppConfig& config,
                                            std::vector<config::GestureBinding> incoming) {
    std::vector<ImportCandidate> candidates;
    candidates.reserve(incoming.size());
    for (auto& binding : incoming) {
        binding.id = config::new_uuid_v4();
        config::normalize_binding_samples(binding);
        auto conflict = gesture_conflict_with_recognizer(config, binding);
        candidates.push_back(ImportCandidate{std::move(binding), std::move(conflict)});
    }
    return candidates;
}

Result<ImportOutcome> apply_import(config::AppConfig& config, const std::vector<config::GestureBinding>& bindings,
                                   const std::vector<ImportDecision>& decisions) {
    if (bindings.size() != decisions.size())
        return make_error(ErrorCode::InvalidArgument, "every gesture of the set needs one decision");
    config::AppConfig edited = config;
    ImportOutcome outcome;
    for (std::size_t i = 0; i < bindings.size(); ++i) {
        const ImportDecision& decision = decisions[i];
        if (decision.choice == ImportChoice::Skip) {
            ++outcome.skipped;
            continue;
        }
        config::GestureBinding binding = bindings[i];
        VORTIXA_TRY(validate_actions(binding));
        // Never one of the ids already there, whatever the page sent.
        binding.id = config::new_uuid_v4();
        config::normalize_binding_samples(binding);
        if (decision.choice == ImportChoice::Replace) {
            auto replaced = std::find_if(
                edited.bindings.begin(), edited.bindings.end(),
                [&](const config::GestureBinding& b) { return decision.replaces && b.id == *decision.replaces; });
            if (replaced == edited.bindings.end())
                return make_error(ErrorCode::NotFound, kImportReplacedGoneCode);
            const auto at = replaced - edited.bindings.begin();
            edited.bindings.erase(replaced);
            if (config::gesture_conflict(edited, binding).level == config::GestureConflictLevel::Duplicate)
                return make_error(ErrorCode::Conflict, std::string(config::kGestureConflictDuplicateCode));
            edited.bindings.insert(edited.bindings.begin() + at, std::move(binding));
            ++outcome.replaced;
            continue;
        }
        VORTIXA_TRY(config::upsert_binding_unless_duplicate(edited, std::move(binding)));
        ++outcome.added;
    }
    config = std::move(edited);
    return outcome;
}

}  // namespace vortixa::recognition
