// Recognition speed against the three presets and against 100 enabled bindings (with one recorded sample each,
// and with three), the production recognizer beside the direct transcription of the matching definition, in the
// same run. 100 bindings of three samples should cost at most three times 100 of one.
#include "config/default_presets.h"
#include "recognition/matcher_cache.h"
#include "recognition/recognizer.h"
#include "support/reference_recognizer.h"
#include "support/stroke_generators.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

using namespace vortixa;
using testing::Stroke;

/// The three built-in gestures: swipe left, swipe right, V.
std::vector<config::GestureBinding> preset_bindings() {
    return config::default_preset_bindings(config::AppLanguage::En);
}

/// What people draw: the bound shapes with hand jitter and size changes, and a share of other shapes.
std::vector<Stroke> realistic_strokes(const std::vector<config::GestureBinding>& bindings) {
    std::mt19937_64 random(2024);
    std::vector<Stroke> strokes;
    for (std::size_t i = 0; i < 48; ++i) {
        if (i % 4 == 3) {
            Stroke s;
            do
                s = testing::random_stroke(random);
            while (s.size() < 2 || s.size() > 1000);
            strokes.push_back(std::move(s));
            continue;
        }
        Stroke s = bindings[i % bindings.size()].symbol_template->raw_points;
        const double scale = std::uniform_real_distribution<double>(0.6, 2.5)(random);
        for (auto& p : s)
            p = {p.x * scale + 300, p.y * scale + 200};
        strokes.push_back(testing::jittered(std::move(s), 3.0, random));
    }
    return strokes;
}

config::AppConfig config_with(std::vector<config::GestureBinding> bindings) {
    config::AppConfig config;
    config.bindings = std::move(bindings);
    return config;
}

/// Both implementations must agree on every benchmarked stroke, or the comparison means nothing.
bool same_results(const config::AppConfig& config, const std::vector<Stroke>& strokes) {
    for (const auto& stroke : strokes) {
        const auto fast = recognition::recognize_binding(config, stroke);
        const auto direct = reference::recognize_binding(config, stroke);
        if (fast.rejected_reason != direct.rejected_reason ||
            fast.top_candidates.size() != direct.top_candidates.size())
            return false;
        for (std::size_t i = 0; i < fast.top_candidates.size(); ++i) {
            if (fast.top_candidates[i].binding_id != direct.top_candidates[i].binding_id ||
                std::abs(fast.top_candidates[i].confidence - direct.top_candidates[i].confidence) > 1e-9)
                return false;
        }
    }
    return true;
}

enum class Check { AgainstReference, None };

// Over an unknown application, as strokes of a configuration without limited gestures are.
recognition::SymbolMatchResult production_recognize(const config::AppConfig& config,
                                                    const std::vector<gesture::GesturePoint>& points) {
    return recognition::recognize_binding(config, points);
}

template <auto Recognize>
void run(benchmark::State& state, const config::AppConfig& config, Check check) {
    const auto strokes = realistic_strokes(config.bindings);
    if (check == Check::AgainstReference && !same_results(config, strokes)) {
        state.SkipWithError("the production and the reference recognizer disagree");
        return;
    }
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
        for (auto& b : testing::many_bindings(97, 99))
            bindings.push_back(std::move(b));
        return config_with(std::move(bindings));
    }();
    return config;
}

/// The same 100 bindings, each with two more samples: its stroke redrawn a little larger or smaller and shakier.
const config::AppConfig& hundred_with_samples() {
    static const auto config = [] {
        auto with_samples = hundred();
        std::mt19937_64 random(7);
        for (auto& binding : with_samples.bindings) {
            for (int k = 0; k < 2; ++k) {
                Stroke redrawn = binding.symbol_template->raw_points;
                const double scale = std::uniform_real_distribution<double>(0.8, 1.25)(random);
                for (auto& p : redrawn)
                    p = {p.x * scale, p.y * scale};
                redrawn = testing::jittered(std::move(redrawn), 4.0, random);
                binding.extra_templates.push_back(testing::binding_for("", redrawn).symbol_template.value());
            }
        }
        return with_samples;
    }();
    return config;
}

void BM_Presets_Production(benchmark::State& s) { run<production_recognize>(s, presets(), Check::AgainstReference); }
void BM_Presets_Reference(benchmark::State& s) { run<reference::recognize_binding>(s, presets(), Check::None); }
void BM_100Bindings_Production(benchmark::State& s) {
    run<production_recognize>(s, hundred(), Check::AgainstReference);
}
void BM_100Bindings_Reference(benchmark::State& s) { run<reference::recognize_binding>(s, hundred(), Check::None); }
void BM_100Bindings3Samples_Production(benchmark::State& s) {
    run<production_recognize>(s, hundred_with_samples(), Check::AgainstReference);
}
void BM_100Bindings3Samples_Reference(benchmark::State& s) {
    run<reference::recognize_binding>(s, hundred_with_samples(), Check::None);
}

/// The templates prepared once, as `vortixa-cli recognize` does for a file of strokes.
void BM_100Bindings3Samples_PreparedOnce(benchmark::State& state) {
    const auto& config = hundred_with_samples();
    const auto strokes = realistic_strokes(config.bindings);
    const recognition::BindingMatcher matcher(config);
    std::size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(matcher.recognize(strokes[next]));
        next = (next + 1) % strokes.size();
    }
    state.SetItemsProcessed(state.iterations());
}

/// What the recognition worker does per stroke: copy the configuration out of its lock, find the kept matcher
/// still current, match.
void BM_100Bindings3Samples_WorkerWithKeptMatcher(benchmark::State& state) {
    const auto& config = hundred_with_samples();
    const auto strokes = realistic_strokes(config.bindings);
    recognition::MatcherCache matchers;
    std::size_t next = 0;
    for (auto _ : state) {
        config::AppConfig copy = config;
        benchmark::DoNotOptimize(matchers.matcher_for(std::move(copy)).recognize(strokes[next]));
        next = (next + 1) % strokes.size();
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_Presets_Production)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Presets_Reference)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_100Bindings_Production)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_100Bindings_Reference)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_100Bindings3Samples_Production)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_100Bindings3Samples_Reference)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_100Bindings3Samples_PreparedOnce)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_100Bindings3Samples_WorkerWithKeptMatcher)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
