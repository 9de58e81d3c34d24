// Which rejected strokes are worth offering as another sample of the gesture they came closest to. A stroke
// rejected for low confidence is offered to the closest gesture; the offer is right when the user meant that
// gesture (a sample drawn a little differently teaches the gesture the user's way) and harmful when the stroke was
// something else (one click would make an unrelated shape run that gesture). Measured on strokes that imitate
// people drawing (support/human_strokes.h):
//
// - "shapes": each simulated person records half of the sixteen shapes once (as a new user does) and then draws
//   all sixteen at three speeds; only the low-confidence rejections with a closest gesture count. A rejection is
//   "own" when the stroke is of the closest gesture's shape, "other" when it is not (a shape the person never
//   recorded, or one closest to the wrong gesture).
// - "presets": the three built-in gestures (swipe left, swipe right, V) against people's V drawings and swipes
//   (own) and their L drawings and the sixteen shapes but V (other).
//
// Counters: how many rejections of each kind, the quartiles and tails of their closest confidence in percent, and
// for each candidate floor the share of own rejections still offered and of other rejections offered wrongly.
#include "config/default_presets.h"
#include "recognition/gesture_conflict_check.h"
#include "recognition/recognizer.h"
#include "support/human_strokes.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace vortixa;
using testing::Shape;
using testing::Speed;
using testing::Stroke;

constexpr int kPeople = 24;
constexpr std::size_t kDrawingsPerSpeed = 8;
constexpr std::array<Speed, 3> kSpeeds{Speed::Slow, Speed::Medium, Speed::Fast};
constexpr std::array<double, 10> kFloors{0.0, 0.30, 0.35, 0.40, 0.45, 0.50, 0.55, 0.60, 0.65, 0.70};

/// One offer: the closest confidence, and whether adding the stroke as a sample passes the conflict check that
/// recording a sample runs (the gesture with it must not come near another).
struct Offer {
    double confidence = 0.0;
    bool passes_conflict_check = false;
};

struct Rejections {
    std::vector<Offer> own;
    std::vector<Offer> other;
};

/// Collects a low-confidence rejection of `stroke` into `own` or `other`.
void classify(const config::AppConfig& config, const Stroke& stroke, const std::string& intended, Rejections& out) {
    const auto result = recognition::recognize_binding(config, stroke);
    if (result.matched || result.rejected_reason != recognition::REASON_LOW_CONFIDENCE || result.top_candidates.empty())
        return;
    const auto& closest = result.top_candidates.front();
    auto binding = *std::find_if(config.bindings.begin(), config.bindings.end(),
                                 [&](const config::GestureBinding& b) { return b.id == closest.binding_id; });
    binding.extra_templates.push_back(testing::binding_for("", stroke).symbol_template.value());
    const bool passes =
        recognition::gesture_conflict_with_recognizer(config, binding).level == config::GestureConflictLevel::None;
    (closest.binding_id == intended ? out.own : out.other).push_back({closest.confidence, passes});
}

/// A stroke as a person drags it: a polyline through `corners` (in a unit box scaled by `size`), slanted,
/// sampled every few points with a shaky hand.
Stroke drawn_polyline(std::vector<gesture::GesturePoint> corners, double size, std::mt19937_64& random) {
    std::normal_distribution<double> wobble(0.0, 0.04);
    std::normal_distribution<double> slant(0.0, 6.0 * std::numbers::pi / 180.0);
    const double angle = slant(random);
    for (auto& corner : corners) {
        const double x = (corner.x + wobble(random)) * size;
        const double y = (corner.y + wobble(random)) * size;
        corner = {400.0 + x * std::cos(angle) - y * std::sin(angle), 300.0 + x * std::sin(angle) + y * std::cos(angle)};
    }
    std::uniform_real_distribution<double> spacing(4.0, 10.0);
    return testing::jittered(testing::polyline_stroke(corners, spacing(random)), 1.5, random);
}

Rejections shapes_scenario() {
    std::mt19937_64 random(2026);
    Rejections rejections;
    for (int p = 0; p < kPeople; ++p) {
        const auto style = testing::random_style(random);
        std::array<std::size_t, testing::kShapeCount> order{};
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::shuffle(order.begin(), order.end(), random);
        config::AppConfig config;
        for (std::size_t k = 0; k < testing::kShapeCount / 2; ++k) {
            const auto shape = static_cast<Shape>(order[k]);
            config.bindings.push_back(testing::binding_for(std::to_string(order[k]),
                                                           testing::human_stroke(shape, style, Speed::Medium, random)));
        }
        for (std::size_t shape = 0; shape < testing::kShapeCount; ++shape) {
            for (Speed speed : kSpeeds) {
                for (std::size_t k = 0; k < kDrawingsPerSpeed; ++k) {
                    const auto stroke = testing::human_stroke(static_cast<Shape>(shape), style, speed, random);
                    classify(config, stroke, std::to_string(shape), rejections);
                }
            }
        }
    }
    return rejections;
}

Rejections presets_scenario() {
    std::mt19937_64 random(2027);
    config::AppConfig config;
    const std::array<const char*, 3> ids{"back", "forward", "v"};
    for (std::size_t index = 0; index < ids.size(); ++index)
        config.bindings.push_back(
            testing::binding_for(ids[index], config::preset_raw_points(static_cast<config::Preset>(index))));
    std::uniform_real_distribution<double> size(60.0, 320.0);
    Rejections rejections;
    for (int p = 0; p < kPeople; ++p) {
        const auto style = testing::random_style(random);
        for (Speed speed : kSpeeds) {
            for (std::size_t k = 0; k < kDrawingsPerSpeed; ++k) {
                classify(config, testing::human_stroke(Shape::V, style, speed, random), "v", rejections);
                classify(config, drawn_polyline({{1, 0.5}, {0, 0.5}}, size(random), random), "back", rejections);
                classify(config, drawn_polyline({{0, 0.5}, {1, 0.5}}, size(random), random), "forward", rejections);
                classify(config, drawn_polyline({{0, 0}, {0, 1}, {0.7, 1}}, size(random), random), "l", rejections);
                for (std::size_t shape = 0; shape < testing::kShapeCount; ++shape) {
                    if (static_cast<Shape>(shape) == Shape::V)
                        continue;
                    classify(config, testing::human_stroke(static_cast<Shape>(shape), style, speed, random), "shape",
                             rejections);
                }
            }
        }
    }
    return rejections;
}

double percentile(const std::vector<Offer>& offers, double share) {
    if (offers.empty())
        return std::nan("");
    std::vector<double> values;
    for (const auto& offer : offers)
        values.push_back(offer.confidence);
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(share * static_cast<double>(values.size() - 1) + 0.5);
    return values[index];
}

/// The share of offers at or above `floor`, and of those that also pass the conflict check.
std::pair<double, double> shares_at_or_above(const std::vector<Offer>& offers, double floor) {
    if (offers.empty())
        return {std::nan(""), std::nan("")};
    const auto offered =
        std::count_if(offers.begin(), offers.end(), [floor](const Offer& o) { return o.confidence >= floor; });
    const auto added = std::count_if(offers.begin(), offers.end(), [floor](const Offer& o) {
        return o.confidence >= floor && o.passes_conflict_check;
    });
    const double all = static_cast<double>(offers.size());
    return {100.0 * static_cast<double>(offered) / all, 100.0 * static_cast<double>(added) / all};
}

void report(benchmark::State& state, const Rejections& rejections) {
    state.counters["own_n"] = static_cast<double>(rejections.own.size());
    state.counters["other_n"] = static_cast<double>(rejections.other.size());
    for (auto [name, values] : {std::pair{"own", &rejections.own}, std::pair{"other", &rejections.other}}) {
        for (auto [label, share] : {std::pair{"p05", 0.05}, std::pair{"p25", 0.25}, std::pair{"p50", 0.5},
                                    std::pair{"p75", 0.75}, std::pair{"p95", 0.95}, std::pair{"max", 1.0}})
            state.counters[std::string(name) + "_" + label + "_%"] = 100.0 * percentile(*values, share);
    }
    for (double floor : kFloors) {
        const std::string at = std::to_string(static_cast<int>(std::lround(floor * 100.0)));
        const auto [own_offered, own_added] = shares_at_or_above(rejections.own, floor);
        const auto [other_offered, other_added] = shares_at_or_above(rejections.other, floor);
        state.counters["floor" + at + "_own_offered_%"] = own_offered;
        state.counters["floor" + at + "_own_addable_%"] = own_added;
        state.counters["floor" + at + "_other_offered_%"] = other_offered;
        state.counters["floor" + at + "_other_addable_%"] = other_added;
    }
}

void BM_FailedStrokeOffer_Shapes(benchmark::State& state) {
    Rejections rejections;
    for (auto _ : state)
        rejections = shapes_scenario();
    report(state, rejections);
}

void BM_FailedStrokeOffer_Presets(benchmark::State& state) {
    Rejections rejections;
    for (auto _ : state)
        rejections = presets_scenario();
    report(state, rejections);
}

BENCHMARK(BM_FailedStrokeOffer_Shapes)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FailedStrokeOffer_Presets)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
