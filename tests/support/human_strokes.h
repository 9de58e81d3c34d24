#pragma once

#include "support/stroke_generators.h"

#include <array>
#include <random>
#include <string_view>

/// Strokes as people draw them, for measuring recognition quality: sixteen unistroke shapes of the kind used in
/// recognizer studies, drawn by simulated people with a style of their own (size, slant, proportions, how round
/// their corners are, how far they overshoot, how shaky their hand is, how fast and evenly the pointer is
/// sampled) at three speeds. Synthetic: no recorded human data is involved.
namespace vortixa::testing {

enum class Shape {
    Triangle,
    X,
    Rectangle,
    Circle,
    Check,
    Caret,
    ZigZag,
    Arrow,
    LeftBracket,
    RightBracket,
    V,
    Delete,
    LeftBrace,
    RightBrace,
    Star,
    Pigtail
};
inline constexpr std::size_t kShapeCount = 16;
std::string_view shape_name(Shape shape);

enum class Speed { Slow, Medium, Fast };

/// One simulated person's way of drawing.
struct DrawingStyle {
    double size = 200.0;         ///< screen points of a shape's larger side
    double slant_degrees = 0.0;  ///< a constant rotation of everything the person draws
    double aspect = 1.0;         ///< width stretch against height
    double rounding = 0.05;      ///< corner rounding, as a share of the shape's size
    double overshoot = 0.03;     ///< how far strokes run past their end, as a share of the size
    double tremor = 1.0;         ///< hand shake in screen points
    double spacing = 6.0;        ///< screen points between pointer samples at medium speed
};

/// A person of random style.
DrawingStyle random_style(std::mt19937_64& random);

/// One stroke of `shape` drawn by a person of `style` at `speed`; each call varies as one person's repeated
/// drawings do (size, angle, proportions, corners).
Stroke human_stroke(Shape shape, const DrawingStyle& style, Speed speed, std::mt19937_64& random);

}  // namespace vortixa::testing
