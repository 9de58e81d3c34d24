/*
 * Builds capture progress messages and accumulates the points of a stroke in progress, keeping the
 * list bounded by thinning it.
 */
#include "input/capture_state.h"

#include "gesture/stroke_normalization.h"

namespace vortixa::input {

GestureProgressEvent progress_event(CapturePhase phase, std::vector<gesture::GesturePoint> points) {
    return GestureProgressEvent{phase, std::move(points), {}};
}

std::string phase_text(const GestureProgressEvent& event) {
    return std::string(capture_phase_name(event.phase)) + event.notice;
}

void record_capture_point(std::vector<gesture::GesturePoint>& points, gesture::GesturePoint press_point,
                          gesture::GesturePoint current) {
    // A first sample equal to the press point therefore leaves a single point.
    if (points.empty())
        points.push_back(press_point);
    const auto& last = points.back();
    // Exact comparison on purpose: only a repeated sample is dropped, and NaN compares unequal to everything.
    if (!(last.x == current.x && last.y == current.y))
        points.push_back(current);
    // The 8193rd point triggers thinning to 4096, so 4097 more fit before the next one. A list
    // that cannot be resampled is kept whole.
    if (points.size() > kMaxCapturePoints) {
        if (auto thinned = gesture::resample_points(points, kThinnedPointCount))
            points = std::move(*thinned);
    }
}

}  // namespace vortixa::input
