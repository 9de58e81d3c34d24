// Recognition speed against the three presets and against 100 enabled bindings, the production recognizer beside
// the direct transcription of the matching definition, in the same run.
#include "gesture/recognizer.h"
#include "support/reference_recognizer.h"
#include "support/stroke_generators.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>

namespace {

using namespace vortixa;
using testing::Stroke;

/// The three built-in gestures: swipe left, swipe right, V.
std::vector<config::GestureBinding> preset_bindings() {
    Stroke back, forward, vee;
    for (int k = 0; k < 16; ++k) {
        const double t = k / 15.0;
        back.push_back({200 - 150 * t, 100 + 3 * std::sin(std::numbers::pi * t)});
        forward.push_back({50 + 150 * t, 100 + 3 * std::sin(std::numbers::pi * t)});
    }
    for (int k = 0; k <= 9; ++k) vee.push_back({50 + 52 * (k / 9.0), 120 + 62 * (k / 9.0)});
    vee.insert(vee.end(), {{104.375, 188.625}, {107.5, 192.5}, {111.375, 193.625}});
    for (int i = 13; i <= 31; ++i) vee.push_back({116 + 114 * ((i - 12) / 19.0), 192 - 132 * ((i - 12) / 19.0)});
    return {testing::binding_for("back", back), testing::binding_for("forward", forward),
            testing::binding_for("vee", vee)};
}

/// What people draw: the bound shapes with hand jitter and size changes, and a share of other shapes.
std::vector<Stroke> realistic_strokes(const std::vector<config::GestureBinding>& bindings) {
    std::mt19937_64 random(2024);
    std::vector<Stroke> strokes;
    for (std::size_t i = 0; i < 48; ++i) {
        if (i % 4 == 3) {
            Stroke s;
            do s = testing::random_stroke(random);
            while (s.size() < 2 || s.size() > 1000);
            strokes.push_back(std::move(s));
            continue;
        }
        Stroke s = bindings[i % bindings.size()].symbol_template->raw_points;
        const double scale = std::uniform_real_distribution<double>(0.6, 2.5)(random);
        for (auto& p : s) p = {p.x * scale + 300, p.y * scale + 200};
        strokes.push_back(testing::jittered(std::move(s), 3.0, random));
    }
    return strokes;
}

config::AppConfig config_with(std::vector<config::GestureBinding> bindings) {
    config::AppConfig config;
    config.bindings = std::move(bindings);
    return config;
}

template <auto Recognize>
void run(benchmark::State& state, const config::AppConfig& config) {
    const auto strokes = realistic_strokes(config.bindings);
    std::size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Recognize(config, strokes[next]));
        next = (next + 1) % strokes.size();
    }
    state.SetItemsProcessed(state.iterations());
}

const config::AppConfig& presets() {
    static const auto config = config_with(preset_bindings());
    return config;
}

const config::AppConfig& hundred() {
    static const auto config = [] {
        auto bindings = preset_bindings();
        for (auto& b : testing::many_bindings(97, 99)) bindings.push_back(std::move(b));
        return config_with(std::move(bindings));
    }();
    return config;
}

void BM_Presets_Production(benchmark::State& s) { run<gesture::recognize_binding>(s, presets()); }
void BM_Presets_Reference(benchmark::State& s) { run<reference::recognize_binding>(s, presets()); }
void BM_100Bindings_Production(benchmark::State& s) { run<gesture::recognize_binding>(s, hundred()); }
void BM_100Bindings_Reference(benchmark::State& s) { run<reference::recognize_binding>(s, hundred()); }

BENCHMARK(BM_Presets_Production)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Presets_Reference)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_100Bindings_Production)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_100Bindings_Reference)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
