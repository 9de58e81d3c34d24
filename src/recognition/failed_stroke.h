#pragma once

#include "common/json_reading.h"
#include "config/app_config.h"
#include "gesture/gesture_point.h"
#include "recognition/recognizer.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace vortixa::recognition {

/// A rejected stroke offered as another sample of the gesture it came closest to.
struct FailedStroke {
    gesture::SymbolTemplate stroke;  ///< as a recorded sample is stored: the stroke as captured and its 64 points
    std::string binding_id;          ///< the closest binding
    std::string binding_name;
    double confidence = 0.0;   ///< the stroke's confidence for that binding
    std::uint64_t serial = 0;  ///< set by `LastFailedStroke::remember`; tells one remembered stroke from the next

    friend bool operator==(const FailedStroke&, const FailedStroke&) = default;
};

/// The offer a verdict makes, or none. Only a "low-confidence" rejection offers its stroke: the user drew a gesture
/// that came near one binding without reaching it. A too-short or empty stroke has nothing to offer, an ambiguous one
/// would grow the confusion between two gestures, and a reversed one would teach a gesture its own reverse.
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

/// {"bindingId", "bindingName", "confidence", "template"} for the settings page; null for none.
json::Json failed_stroke_json(const std::optional<FailedStroke>& stroke);

}  // namespace vortixa::recognition
