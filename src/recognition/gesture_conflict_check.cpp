#include "recognition/gesture_conflict_check.h"

#include "recognition/recognizer.h"

#include <algorithm>
#include <optional>

namespace vortixa::recognition {

config::GestureConflict gesture_conflict_with_recognizer(const config::AppConfig& config,
                                                         const config::GestureBinding& candidate) {
    config::GestureConflict conflict = config::gesture_conflict(config, candidate);
    if (conflict.level != config::GestureConflictLevel::None || !candidate.symbol_template)
        return conflict;

    config::AppConfig others = config;
    if (!candidate.id.empty())
        std::erase_if(others.bindings,
                      [&](const config::GestureBinding& binding) { return binding.id == candidate.id; });
    // Every sample counts: a sample that another gesture accepts makes strokes drawn like it go either way. Of
    // several such samples the closest rival is named.
    std::optional<config::GestureConflict> closest;
    for (const gesture::SymbolTemplate* sample : config::binding_samples(candidate)) {
        const SymbolMatchResult result = recognize_binding(others, sample->raw_points);
        const bool reaches_another = result.matched.has_value() || result.rejected_reason == REASON_AMBIGUOUS;
        if (!reaches_another || result.top_candidates.empty())
            continue;
        const CandidateScore& rival = result.top_candidates.front();
        auto binding = std::find_if(others.bindings.begin(), others.bindings.end(),
                                    [&](const config::GestureBinding& other) { return other.id == rival.binding_id; });
        if (binding == others.bindings.end() || (closest && closest->confidence >= rival.confidence))
            continue;
        closest = config::GestureConflict{config::GestureConflictLevel::Similar, binding->id, binding->name,
                                          rival.confidence};
    }
    return closest.value_or(conflict);
}

}  // namespace vortixa::recognition
