#pragma once

#include "gesture/gesture_point.h"

#include <array>
#include <cstddef>
#include <optional>
#include <vector>

/// The "ordered-dtw-v3" similarity between two canonical strokes: banded dynamic time warping of positions and
/// directions, tried at 31 small rotations of the first stroke and multiplied by shape guards (turning,
/// straightness, proportions, start direction, end points).
namespace vortixa::gesture {

inline constexpr char SIMILARITY_ALGORITHM[] = "ordered-dtw-v3";

/// Similarity in [0, 1] of two canonical strokes; 0 unless both hold exactly 64 points. Not symmetric: `a` is the
/// stroke that is rotated (the live stroke, or the edited template of a conflict check).
double symbol_similarity_from_normalized(const std::vector<GesturePoint>& a, const std::vector<GesturePoint>& b);

inline constexpr std::size_t CANONICAL_POINTS = 64;
inline constexpr int MAX_ROTATION_DEGREES = 15;
inline constexpr std::size_t ROTATION_COUNT = 2 * MAX_ROTATION_DEGREES + 1;

/// Everything the similarity needs of the first (rotated) stroke, computed once for all the templates it is
/// compared with: its 31 rotations with their directions and shape descriptors.
struct PreparedStroke {
    struct Rotation {
        std::array<GesturePoint, CANONICAL_POINTS> points;
        std::array<GesturePoint, CANONICAL_POINTS> directions;
        double straightness = 0.0;
        double aspect = 0.0;
        double start_angle = 0.0;
    };
    bool valid = false;  ///< false unless the stroke held exactly 64 points
    double turns = 0.0;
    double straightness = 0.0;
    std::array<Rotation, ROTATION_COUNT> rotations;
};

/// For each point of the rotated stroke, the bounding box of the template values (positions or directions) that the
/// banded warping may pair it with.
struct BandEnvelope {
    std::array<double, CANONICAL_POINTS> low_x;
    std::array<double, CANONICAL_POINTS> high_x;
    std::array<double, CANONICAL_POINTS> low_y;
    std::array<double, CANONICAL_POINTS> high_y;
};

/// Everything the similarity needs of the second (fixed) stroke.
struct PreparedTemplate {
    bool valid = false;  ///< false unless the stroke held exactly 64 points
    std::array<GesturePoint, CANONICAL_POINTS> points;
    std::array<GesturePoint, CANONICAL_POINTS> directions;
    double straightness = 0.0;
    double aspect = 0.0;
    double start_angle = 0.0;
    /// The total turning and the band envelopes, computed on first use (complete_template): most templates are
    /// ruled out by cheaper bounds before they are needed. The cache makes a PreparedTemplate unsafe to share
    /// between threads until complete_template has run.
    mutable std::optional<double> turns;
    mutable bool has_envelopes = false;
    mutable BandEnvelope position_envelope;
    mutable BandEnvelope direction_envelope;
};

/// Computes what `bounded_similarity` fills in on first use, so that the template is never written afterwards.
void complete_template(const PreparedTemplate& b);

/// The factors of one rotation that do not need the warping, and their product with the warping similarity
/// and the turning factor taken as 1: an upper bound of the rotation's score.
struct RotationBound {
    double upper = 0.0;
    double endpoint = 0.0;
    double start = 0.0;
    double shape = 0.0;
    int index = 0;
};

/// The cheap part of comparing two prepared strokes: upper bounds of every rotation's score.
struct SimilarityBounds {
    bool valid = false;
    double straight = 0.0;   ///< the straightness factor of the pair
    double max_upper = 0.0;  ///< no rotation can score above this
    std::array<RotationBound, ROTATION_COUNT> rotations;
};

/// A lower bound of the cost the banded warping of `rotation` against `b` adds in each row (each point of the
/// rotation), from the template's envelope alone: every warping path takes at least one cell of every row, and no
/// cell of row i costs less than the bound of row i. `suffix[i]` is the bound's sum over rows i ... 63, slightly
/// lowered so that it stays below the warping's own rounded sums; suffix[64] is 0.
void envelope_bound(const PreparedStroke::Rotation& rotation, const PreparedTemplate& b,
                    std::array<double, CANONICAL_POINTS + 1>& suffix);

void prepare_stroke(const std::vector<GesturePoint>& a, PreparedStroke& out);
PreparedTemplate prepare_template(const std::vector<GesturePoint>& b);

/// The similarity of two prepared strokes when it is greater than `floor` (0 <= floor), exactly as
/// symbol_similarity_from_normalized computes it; otherwise some value not greater than `floor`. Rotations and
/// warping rows whose upper bound cannot beat the floor or the best rotation so far are skipped, which is what
/// makes the floor worth passing. Allocates nothing.
double prepared_similarity(const PreparedStroke& a, const PreparedTemplate& b, double floor);

/// `prepared_similarity` in two steps, for callers that look at the bounds of many templates before deciding
/// which to finish first.
void bound_similarity(const PreparedStroke& a, const PreparedTemplate& b, SimilarityBounds& out);
double bounded_similarity(const PreparedStroke& a, const PreparedTemplate& b, const SimilarityBounds& bounds,
                          double floor);

}  // namespace vortixa::gesture
