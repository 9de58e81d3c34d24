#pragma once

#include "config/app_config.h"
#include "gesture/gesture_point.h"

#include <cstdint>
#include <random>
#include <string>
#include <vector>

/// Synthetic strokes in screen points for recognizer tests and benchmarks: simple shapes a user draws, with jitter.
namespace vortixa::testing {

using Stroke = std::vector<gesture::GesturePoint>;

/// A straight line from `from` to `to` sampled every `spacing` points.
Stroke line_stroke(gesture::GesturePoint from, gesture::GesturePoint to, double spacing = 4.0);
/// Connects the corners with straight segments (V, L, Z, zigzags, ...).
Stroke polyline_stroke(const std::vector<gesture::GesturePoint>& corners, double spacing = 4.0);
/// An arc around `centre`, from `start_degrees` sweeping `sweep_degrees` (positive is clockwise on screen).
Stroke arc_stroke(gesture::GesturePoint centre, double radius_x, double radius_y, double start_degrees,
                  double sweep_degrees, std::size_t samples = 80);
Stroke reversed(Stroke stroke);
/// Moves every point by a uniform random offset in [-amount, amount].
Stroke jittered(Stroke stroke, double amount, std::mt19937_64& random);

/// A random stroke of one of many families (lines, arcs, V, circles, zigzags, their reverses, noise, very long
/// and degenerate strokes), for equivalence and fuzz-like tests.
Stroke random_stroke(std::mt19937_64& random);

/// A binding with a template recorded from `stroke` (raw points, canonical form filled in when usable).
config::GestureBinding binding_for(const std::string& id, const Stroke& stroke, bool enabled = true);

/// `count` enabled bindings with distinct, varied shapes (a user with many gestures).
std::vector<config::GestureBinding> many_bindings(std::size_t count, std::uint64_t seed);

}  // namespace vortixa::testing
