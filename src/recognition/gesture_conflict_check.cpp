#include "recognition/gesture_conflict_check.h"

#include "config/application_scope.h"
#include "recognition/recognizer.h"

#include <algorithm>
#include <optional>

namespace vortixa::recognition {
namespace {

// The applications over which the candidate and its rivals are told apart: a limited candidate's own, else every
// application some rival is limited to and any other (none: an application no rival names).
std::vector<std::optional<std::string>> applications_to_check(const config::GestureBinding& candidate,
                                                              const config::AppConfig& others) {
    std::vector<std::optional<std::string>> applications;
    std::vector<std::string> named;
    const auto add = [&](const std::string& application) {
        if (config::names_application(named, application))
            return;
        named.push_back(application);
        applications.emplace_back(application);
    };
    if (!candidate.only_in_applications.empty()) {
        for (const auto& application : candidate.only_in_applications)
            add(application);
        return applications;
    }
    applications.emplace_back(std::nullopt);
    for (const auto& binding : others.bindings)
        for (const auto& application : binding.only_in_applications)
            add(application);
    return applications;
}

}  // namespace

config::GestureConflict gesture_conflict_with_recognizer(const config::AppConfig& config,
                                                         const config::GestureBinding& candidate) {
    config::GestureConflict conflict = config::gesture_conflict(config, candidate);
    if (conflict.level != config::GestureConflictLevel::None || !candidate.symbol_template)
        return conflict;

    config::AppConfig others = config;
    std::erase_if(others.bindings, [&](const config::GestureBinding& binding) {
        return (!candidate.id.empty() && binding.id == candidate.id) ||
               !config::application_sets_meet(candidate, binding);
    });
    // Every sample counts: a sample that another gesture accepts makes strokes drawn like it go either way. Of
    // several such samples the closest rival is named. Each application where the candidate is a candidate has
    // its own rivals: the ones limited to it and the ones that apply everywhere.
    std::optional<config::GestureConflict> closest;
    for (const auto& application : applications_to_check(candidate, others))
        for (const gesture::SymbolTemplate* sample : config::binding_samples(candidate)) {
            const SymbolMatchResult result = recognize_binding(others, sample->raw_points, application);
            const bool reaches_another = result.matched.has_value() || result.rejected_reason == REASON_AMBIGUOUS;
            if (!reaches_another || result.top_candidates.empty())
                continue;
            const CandidateScore& rival = result.top_candidates.front();
            auto binding =
                std::find_if(others.bindings.begin(), others.bindings.end(),
                             [&](const config::GestureBinding& other) { return other.id == rival.binding_id; });
            if (binding == others.bindings.end() || (closest && closest->confidence >= rival.confidence))
                continue;
            closest = config::GestureConflict{config::GestureConflictLevel::Similar, binding->id, binding->name,
                                              rival.confidence};
        }
    return closest.value_or(conflict);
}

}  // namespace vortixa::recognition
