// Start-up and saving with configurations far beyond what a user records by hand: many bindings, and templates
// of very many raw points. Each benchmark reports the size of the file it works on ("bytes"), so the results read
// as "a file of this size loads in this time".
//
//   build/bench/vortixa_bench --benchmark_filter='Config|Among'
#include "config/config_storage.h"
#include "config/default_presets.h"
#include "config/normalization.h"
#include "recognition/recognizer.h"
#include "support/stroke_generators.h"
#include "support/temporary_folder.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <sstream>

namespace {

using namespace vortixa;
namespace fs = std::filesystem;

/// The presets plus `extra` generated bindings; with `long_template_points`, the first generated binding's template
/// is a spiral of that many raw points.
config::AppConfig large_config(std::size_t extra, std::size_t long_template_points) {
    config::AppConfig config = config::default_app_config(config::AppLanguage::En);
    for (auto& binding : testing::many_bindings(extra, 7))
        config.bindings.push_back(std::move(binding));
    if (long_template_points > 0) {
        testing::Stroke spiral;
        for (std::size_t i = 0; i < long_template_points; ++i) {
            const double turn = static_cast<double>(i) / 500.0;
            spiral.push_back({400 + (20 + turn) * std::cos(turn), 300 + (20 + turn) * std::sin(turn)});
        }
        config.bindings.push_back(testing::binding_for("long-template", spiral));
    }
    config::normalize_defaults(config);
    return config;
}

struct StoredConfig {
    testing::TemporaryFolder folder;
    fs::path path;
    config::AppConfig config;

    explicit StoredConfig(config::AppConfig stored) : path(folder.path() / "config.json"), config(std::move(stored)) {
        (void)config::write_config_atomically(config, path);
    }
};

void BM_LoadConfig(benchmark::State& state) {
    StoredConfig stored(
        large_config(static_cast<std::size_t>(state.range(0)), static_cast<std::size_t>(state.range(1))));
    for (auto _ : state) {
        std::ostringstream errors;
        auto loaded = config::load_config_at(stored.path, errors);
        if (loaded.warning || !errors.str().empty() || loaded.config.bindings.size() != stored.config.bindings.size()) {
            state.SkipWithError("the stored configuration did not load as it was");
            return;
        }
        benchmark::DoNotOptimize(loaded);
    }
    state.counters["bytes"] = static_cast<double>(fs::file_size(stored.path));
}

void BM_SaveConfig(benchmark::State& state) {
    StoredConfig stored(
        large_config(static_cast<std::size_t>(state.range(0)), static_cast<std::size_t>(state.range(1))));
    for (auto _ : state) {
        if (!config::save_config_to_path(stored.config, stored.path)) {
            state.SkipWithError("save failed");
            return;
        }
    }
    state.counters["bytes"] = static_cast<double>(fs::file_size(stored.path));
}

void BM_RecognizeAmongManyBindings(benchmark::State& state) {
    const auto config = large_config(static_cast<std::size_t>(state.range(0)), 0);
    const auto stroke = testing::polyline_stroke({{100, 100}, {160, 220}, {220, 100}});
    for (auto _ : state)
        benchmark::DoNotOptimize(recognition::recognize_binding(config, stroke));
}

// Generated bindings (about 20 KB of JSON each), then raw points of one long template (0: none). 3,000 bindings
// come close to the size limit; larger files are refused before reading (the unit tests cover that).
BENCHMARK(BM_LoadConfig)
    ->Args({0, 0})
    ->Args({1000, 0})
    ->Args({3000, 0})
    ->Args({0, 100000})
    ->Args({0, 500000})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveConfig)->Args({0, 0})->Args({3000, 0})->Unit(benchmark::kMillisecond);
// Recognition does not read the file: any number of bindings in memory.
BENCHMARK(BM_RecognizeAmongManyBindings)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
