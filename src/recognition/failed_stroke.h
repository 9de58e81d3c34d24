#pragma once

#include "common/json_reading.h"
#include "common/result.h"
#include "config/app_config.h"
#include "config/binding_editing.h"
#include "gesture/gesture_point.h"
#include "recognition/recognizer.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vortixa::recognition {

/// The closest confidence below which a rejected stroke is not offered: such a stroke is rarely the gesture it came
/// closest to. Measured on simulated people (bench/failed_stroke_offer_bench.cpp): of the rejections that were of
/// the closest gesture's shape, 60 % reach it (34 % against the built-in gestures), of those that were another
/// shape 12 % (1 %).
inline constexpr double kFailedStrokeOfferFloor = 0.50;

/// The refusal of a sample that would make its gesture reach another one (`gesture_conflict_with_recognizer` at
/// "similar"); a "duplicate" is refused with `config::kGestureConflictDuplicateCode`.
inline constexpr std::string_view kGestureConflictSimilarCode = "gesture-conflict-similar";

/// A rejected stroke offered as another sample of the gesture it came closest to.
struct FailedStroke {
    gesture::SymbolTemplate stroke;  ///< as a recorded sample is stored: the stroke as captured and its 64 points
    std::string binding_id;          ///< the closest binding
    std::string binding_name;
    double confidence = 0.0;   ///< the stroke's confidence for that binding
    std::uint64_t serial = 0;  ///< set by `LastFailedStroke::remember`; tells one remembered stroke from the next

    friend bool operator==(const FailedStroke&, const FailedStroke&) = default;
};

/// The offer a verdict makes, or none. Only a "low-confidence" rejection whose closest confidence reaches
/// kFailedStrokeOfferFloor offers its stroke: the user drew a gesture that came near one binding without reaching
/// it. A stroke far from every gesture is most likely another shape, a too-short or empty stroke has nothing to
/// offer, an ambiguous one would grow the confusion between two gestures, and a reversed one would teach a gesture
/// its own reverse.
std::optional<FailedStroke> failed_stroke_offer(const SymbolMatchResult& result, const config::AppConfig& config,
                                                const std::vector<gesture::GesturePoint>& points);

/// The most recent rejected stroke worth offering, shared by the recognition worker (which remembers and clears it)
/// and the settings page's commands (which read, use and dismiss it). Thread-safe; every call holds its lock only to
/// copy one value.
class LastFailedStroke {
public:
    /// Replaces any remembered stroke, giving `stroke` a new serial.
    void remember(FailedStroke stroke);
    /// Forgets the remembered stroke (an accepted gesture, or the page dismissed it).
    void clear();
    /// Forgets the remembered stroke only when it is still the one with this serial, so that a stroke remembered
    /// meanwhile survives.
    void clear_if(std::uint64_t serial);
    std::optional<FailedStroke> current() const;

private:
    mutable std::mutex m_mutex;
    std::optional<FailedStroke> m_stroke;
    std::uint64_t m_next_serial = 1;
};

/// The conflict the gesture `id` would have with the others once `stroke` is one of its samples, as recording a
/// sample is checked before it is saved (`gesture_conflict_with_recognizer`). None when no binding has the id or it
/// holds no more samples (adding refuses those with their own codes).
config::GestureConflict failed_stroke_conflict(const config::AppConfig& config, std::string_view id,
                                               const FailedStroke& stroke);

/// Adds the stroke as the last sample of the gesture `id` (`config::add_binding_sample`), unless that would make the
/// gesture reach another one: refused, changing nothing, with kGestureConflictSimilarCode or
/// `config::kGestureConflictDuplicateCode`.
Result<config::AddedSample> add_failed_stroke_sample(config::AppConfig& config, std::string_view id,
                                                     const FailedStroke& stroke);

/// {"bindingId", "bindingName", "confidence", "template", "conflict"} for the settings page (the conflict adding it
/// would cause, `config::to_json` of a GestureConflict); null for none.
json::Json failed_stroke_json(const std::optional<FailedStroke>& stroke, const config::GestureConflict& conflict = {});

}  // namespace vortixa::recognition
