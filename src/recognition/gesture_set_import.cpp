/*
 * Imports a set of gestures in two steps. The first gives each gesture a new id and finds its
 * conflict with the configuration and the gestures before it; the second carries out one decision
 * per gesture, matched by position. The second step edits a copy and tracks which sent id was
 * stored under which new id, so a later gesture can take the place of an earlier one.
 */
#include "recognition/gesture_set_import.h"

#include "actions/action_validation.h"
#include "config/normalization.h"
#include "config/uuid.h"
#include "recognition/gesture_conflict_check.h"

#include <algorithm>
#include <utility>

namespace vortixa::recognition {
namespace {

// Checks the main action, then the overrides in order, and stops at the first failure, putting the
// gesture's name before the message.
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
    // What the configuration would be with every gesture of the set so far added.
    config::AppConfig with_earlier = config;
    for (auto& binding : incoming) {
        // Must precede the conflict check, which leaves out bindings sharing the candidate's id:
        // an id kept from the set could hide a stored gesture.
        binding.id = config::new_uuid_v4();
        config::normalize_binding_samples(binding);
        auto conflict = gesture_conflict_with_recognizer(with_earlier, binding);
        // If the second gesture conflicts with the first, the conflict carries the first one's new
        // id, which is found among the candidates.
        const bool in_set =
            conflict.binding_id && std::any_of(candidates.begin(), candidates.end(),
                                               [&](const auto& c) { return c.binding.id == *conflict.binding_id; });
        // Copied here before the next line moves the binding away.
        with_earlier.bindings.push_back(binding);
        candidates.push_back(ImportCandidate{std::move(binding), std::move(conflict), in_set});
    }
    return candidates;
}

Result<ImportOutcome> apply_import(config::AppConfig& config, const std::vector<config::GestureBinding>& bindings,
                                   const std::vector<ImportDecision>& decisions) {
    if (bindings.size() != decisions.size())
        return make_error(ErrorCode::InvalidArgument, "every gesture of the set needs one decision");
    // Refusals below return before this copy is moved back, so the caller's configuration stays
    // whole.
    config::AppConfig edited = config;
    // Each decision raises one counter by one, so on success the three add up to the number of
    // gestures.
    ImportOutcome outcome;
    // The id each gesture of the set was sent with, and the one it was stored under (none: skipped).
    std::vector<std::pair<std::string, std::optional<std::string>>> stored_as;
    for (std::size_t i = 0; i < bindings.size(); ++i) {
        const ImportDecision& decision = decisions[i];
        if (decision.choice == ImportChoice::Skip) {
            ++outcome.skipped;
            // Recorded without a stored id, so a later gesture replacing this one finds the entry
            // but no target, and is added.
            stored_as.emplace_back(bindings[i].id, std::nullopt);
            continue;
        }
        config::GestureBinding binding = bindings[i];
        VORTIXA_TRY(validate_actions(binding));
        // Never one of the ids already there, whatever the page sent.
        binding.id = config::new_uuid_v4();
        config::normalize_binding_samples(binding);
        // The stored gesture this one takes the place of: one that was there, or an earlier one of the set, which
        // is then not imported (counted as skipped) and whose count this one takes over.
        std::optional<std::string> target;
        bool takes_over = false;
        if (decision.choice == ImportChoice::Replace) {
            const auto earlier = std::find_if(stored_as.begin(), stored_as.end(), [&](const auto& entry) {
                return decision.replaces && entry.first == *decision.replaces;
            });
            if (earlier == stored_as.end()) {
                if (!decision.replaces)
                    return make_error(ErrorCode::NotFound, kImportReplacedGoneCode);
                // Not an id of the set's earlier gestures, so it has to name a binding in the
                // configuration; the lookup below refuses it otherwise.
                target = decision.replaces;
            } else if (earlier->second) {
                // Emptying the entry keeps a later decision from aiming at a binding that is about
                // to be erased.
                target = std::exchange(earlier->second, std::nullopt);
                takes_over = true;
                ++outcome.skipped;
            }
        }
        // Comes after the search, since growing the vector may invalidate `earlier`, and before
        // the binding is moved from.
        stored_as.emplace_back(bindings[i].id, binding.id);
        if (!target) {
            VORTIXA_TRY(config::upsert_binding_unless_duplicate(edited, std::move(binding)));
            ++outcome.added;
            continue;
        }
        auto replaced = std::find_if(edited.bindings.begin(), edited.bindings.end(),
                                     [&](const config::GestureBinding& b) { return b.id == *target; });
        if (replaced == edited.bindings.end())
            return make_error(ErrorCode::NotFound, kImportReplacedGoneCode);
        // An index outlives the erase, an iterator does not. Replacing position 2 of 5 leaves 4
        // bindings, and inserting at 2 restores the order.
        const auto at = replaced - edited.bindings.begin();
        edited.bindings.erase(replaced);
        // Checked once the old binding is out, so likeness to the replaced gesture does not count.
        // Only a duplicate refuses; a similar gesture goes in.
        if (config::gesture_conflict(edited, binding).level == config::GestureConflictLevel::Duplicate)
            return make_error(ErrorCode::Conflict, std::string(config::kGestureConflictDuplicateCode));
        edited.bindings.insert(edited.bindings.begin() + at, std::move(binding));
        // If A was added and B takes its place, added stays 1 and skipped becomes 1.
        if (!takes_over)
            ++outcome.replaced;
    }
    config = std::move(edited);
    return outcome;
}

}  // namespace vortixa::recognition
