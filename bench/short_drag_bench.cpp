// Where a right-drag stops being a slipped click and starts being a gesture. A hand that moves a little while it
// clicks drags the pointer a few dozen points in a random direction; with the built-in gestures (swipe left, swipe
// right, V) such a slip that happens to run sideways is a tiny Back or Forward. Measured against the built-in
// gestures, per size (the longer side of the stroke's bounding box):
//
// - "slips": drags of that size in a random direction, slightly curved, with a shaky hand: the share that runs a
//   gesture (a false trigger; the click the user meant is lost).
// - "gestures": the three built-in gestures drawn at that size, their corners a little off and with a shaky hand:
//   the share recognized as the gesture meant.
//
// A rule "a stroke whose bounding box is smaller than S on its longer side is a click" keeps every slip below S a
// click and loses every gesture drawn below S.
#include "config/default_presets.h"
#include "recognition/recognizer.h"
#include "support/stroke_generators.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace vortixa;
using testing::Stroke;

constexpr int kStrokesPerSize = 400;

double longer_side(const Stroke& stroke) {
    auto [min_x, max_x] =
        std::minmax_element(stroke.begin(), stroke.end(), [](const auto& a, const auto& b) { return a.x < b.x; });
    auto [min_y, max_y] =
        std::minmax_element(stroke.begin(), stroke.end(), [](const auto& a, const auto& b) { return a.y < b.y; });
    return std::max(max_x->x - min_x->x, max_y->y - min_y->y);
}

/// `stroke` moved and scaled so that its bounding box's longer side is `size`.
Stroke scaled_to(Stroke stroke, double size) {
    const double factor = size / std::max(longer_side(stroke), 1e-9);
    const auto origin = stroke.front();
    for (auto& point : stroke)
        point = {500.0 + (point.x - origin.x) * factor, 400.0 + (point.y - origin.y) * factor};
    return stroke;
}

/// A slip: from the press, a drift of about `size` points in a random direction, bending a little, sampled as a
/// pointer reports a slow hand, with a shake of a point or so.
Stroke slip(double size, std::mt19937_64& random) {
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::normal_distribution<double> shake(0.0, 0.6);
    const double direction = unit(random) * 2.0 * std::numbers::pi;
    const double bend = (unit(random) - 0.5) * 0.8;  // radians turned over the whole drift
    const double step = 1.5 + unit(random) * 3.0;
    Stroke stroke{{0.0, 0.0}};
    double x = 0.0;
    double y = 0.0;
    const int steps = std::max(2, static_cast<int>(size / step));
    for (int k = 1; k <= steps; ++k) {
        const double angle = direction + bend * k / steps;
        x += step * std::cos(angle);
        y += step * std::sin(angle);
        stroke.push_back({x + shake(random), y + shake(random)});
    }
    return scaled_to(stroke, size);
}

/// One of the built-in gestures as a person draws it at `size`: its corners a little off, sampled every few
/// points, with a shaky hand.
Stroke drawn_preset(config::Preset preset, double size, std::mt19937_64& random) {
    std::normal_distribution<double> wobble(0.0, 0.05);
    const auto off = [&](double x, double y) { return gesture::GesturePoint{x + wobble(random), y + wobble(random)}; };
    std::vector<gesture::GesturePoint> corners;
    if (preset == config::Preset::VGesture)
        corners = {off(0.0, 0.45), off(0.31, 1.0), off(1.0, 0.0)};  // the preset's V: a short left arm
    else if (preset == config::Preset::Back)
        corners = {off(1.0, 0.5), off(0.5, 0.5), off(0.0, 0.5)};
    else
        corners = {off(0.0, 0.5), off(0.5, 0.5), off(1.0, 0.5)};
    return testing::jittered(scaled_to(testing::polyline_stroke(corners, 0.02), size), 0.8, random);
}

void BM_ShortDrags(benchmark::State& state) {
    const double size = static_cast<double>(state.range(0));
    config::AppConfig config;
    const std::vector<config::Preset> presets{config::Preset::Back, config::Preset::Forward, config::Preset::VGesture};
    for (auto preset : presets)
        config.bindings.push_back(
            testing::binding_for(std::to_string(static_cast<int>(preset)), config::preset_raw_points(preset)));
    double slips_triggered = 0;
    double gestures_recognized = 0;
    std::vector<double> recognized_by_preset(presets.size());
    for (auto _ : state) {
        std::mt19937_64 random(static_cast<std::uint64_t>(size) * 7919);
        slips_triggered = gestures_recognized = 0;
        std::fill(recognized_by_preset.begin(), recognized_by_preset.end(), 0.0);
        for (int k = 0; k < kStrokesPerSize * static_cast<int>(presets.size()); ++k) {
            if (k < kStrokesPerSize && recognition::recognize_binding(config, slip(size, random)).matched)
                ++slips_triggered;
            const auto preset = presets[static_cast<std::size_t>(k) % presets.size()];
            const auto result = recognition::recognize_binding(config, drawn_preset(preset, size, random));
            if (result.matched && result.matched->id == std::to_string(static_cast<int>(preset))) {
                ++gestures_recognized;
                ++recognized_by_preset[static_cast<std::size_t>(k) % presets.size()];
            }
        }
    }
    state.counters["slips_triggering_%"] = 100.0 * slips_triggered / kStrokesPerSize;
    state.counters["gestures_recognized_%"] =
        100.0 * gestures_recognized / (kStrokesPerSize * static_cast<double>(presets.size()));
    const char* names[] = {"back", "forward", "v"};
    for (std::size_t index = 0; index < presets.size(); ++index)
        state.counters[std::string(names[index]) + "_recognized_%"] =
            100.0 * recognized_by_preset[index] / kStrokesPerSize;
}

BENCHMARK(BM_ShortDrags)
    ->ArgName("size")
    ->DenseRange(14, 64, 2)
    ->Arg(80)
    ->Arg(120)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
