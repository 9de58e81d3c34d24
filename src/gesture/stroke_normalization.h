#pragma once

#include "gesture/gesture_point.h"

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

/// The canonical stroke form and the shape descriptors that matching uses. Every function here is pure and may be
/// called from any thread.
namespace vortixa::gesture {

inline constexpr std::size_t RESAMPLE_COUNT = 64;  ///< points in a canonical stroke
inline constexpr double MIN_PATH_LENGTH = 25.0;    ///< minimum raw path length, screen points (inclusive)
inline constexpr double CANONICAL_SIZE = 250.0;    ///< larger bounding-box side after scaling
inline constexpr double MIN_EXTENT = 1e-6;         ///< lower bound of each bounding-box side before dividing
inline constexpr double SIMPLIFY_TOLERANCE = 5.0;  ///< deviation kept out of the simplified polyline
inline constexpr double LOOP_SLACK = 15.0;         ///< path-minus-chord excess that splits a flat run
inline constexpr double CHORD_EPSILON = 1e-9;      ///< squared chord length below which a chord is a point
inline constexpr double DIRECTION_EPSILON = 2.220446049250313e-16;  ///< shortest vector that is normalized

/// Sum of the distances between consecutive points (0 for fewer than 2 points).
double path_length(const std::vector<GesturePoint>& points);

/// Evenly spaced resampling along the path to exactly `count` points (count >= 2), the first equal to the first
/// input point. Absent for fewer than 2 points or when the path length is not greater than 0 (or not a number).
std::optional<std::vector<GesturePoint>> resample_points(const std::vector<GesturePoint>& points, std::size_t count);

/// The 64-point canonical form: resampled, smoothed, uniformly scaled so that the larger bounding-box side is 250,
/// centred on its centroid, never rotated. Absent for fewer than 2 points, a non-finite coordinate, a path shorter
/// than MIN_PATH_LENGTH, or a stroke so large that its path length or canonical form overflows.
std::optional<std::vector<GesturePoint>> normalize_unistroke(const std::vector<GesturePoint>& points);

/// One unit direction vector per point (central differences; the ends use their single neighbour). A vector too
/// short to normalize repeats the previous direction, or stays (0, 0) at the first point.
std::vector<GesturePoint> direction_unit_vectors(const std::vector<GesturePoint>& points);

/// Douglas-Peucker style simplification of points[0 .. count-1] that also splits runs doubling back on themselves
/// (closed loops); appends the first point of every final run to `out`. Recursion depth grows with `count`, so
/// callers pass canonical strokes.
void simplify(const GesturePoint* points, std::size_t count, std::vector<GesturePoint>& out);

/// Total absolute turning of the simplified shape, in full turns: a line gives 0, a circle about 1.
double coarse_turns(std::span<const GesturePoint> points);

/// |last - first| / path length, capped at 1; 1 for a path not longer than DIRECTION_EPSILON.
double straightness(const std::vector<GesturePoint>& points);

/// The canonical form a stored template is matched by: its raw points normalized now, so that a stale stored form
/// never matters, else its stored form when that holds exactly 64 points; absent when neither is usable.
std::optional<std::vector<GesturePoint>> canonical_template_form(const SymbolTemplate& symbol);

/// The answer of the template-building command: the recorded stroke and its canonical form, or absent when the
/// stroke cannot be normalized.
std::optional<SymbolTemplate> build_symbol_template(const std::vector<GesturePoint>& points);

}  // namespace vortixa::gesture
