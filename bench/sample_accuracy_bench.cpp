// Recognition quality with one and with three recorded samples per gesture, measured on synthetic strokes that
// imitate people drawing (support/human_strokes.h): each simulated person records the sixteen shapes at medium
// speed and then draws them again at three speeds; only those later drawings are recognized. Reported as
// counters: the share of strokes accepted as the right gesture, accepted as a wrong one, and rejected.
#include "recognition/recognizer.h"
#include "support/human_strokes.h"

#include <benchmark/benchmark.h>

#include <array>
#include <map>
#include <string>

namespace {

using namespace vortixa;
using testing::Shape;
using testing::Speed;
using testing::Stroke;

constexpr int kPeople = 12;
constexpr std::size_t kRecorded = 3;  // drawings a person makes while recording; samples come from these
constexpr std::size_t kHeldOut = 10;  // later drawings per shape and speed, the ones recognized
constexpr std::array<Speed, 3> kSpeeds{Speed::Slow, Speed::Medium, Speed::Fast};

struct Person {
    std::array<std::vector<Stroke>, testing::kShapeCount> recorded;
    std::vector<std::pair<std::size_t, Stroke>> drawn;  // shape index and stroke
};

const std::vector<Person>& people() {
    static const auto all = [] {
        std::mt19937_64 random(2025);
        std::vector<Person> result;
        for (int p = 0; p < kPeople; ++p) {
            Person person;
            const auto style = testing::random_style(random);
            for (std::size_t shape = 0; shape < testing::kShapeCount; ++shape) {
                for (std::size_t k = 0; k < kRecorded; ++k)
                    person.recorded[shape].push_back(
                        testing::human_stroke(static_cast<Shape>(shape), style, Speed::Medium, random));
                for (Speed speed : kSpeeds) {
                    for (std::size_t k = 0; k < kHeldOut; ++k)
                        person.drawn.emplace_back(shape,
                                                  testing::human_stroke(static_cast<Shape>(shape), style, speed, random));
                }
            }
            result.push_back(std::move(person));
        }
        return result;
    }();
    return all;
}

config::AppConfig configuration_of(const Person& person, std::size_t samples) {
    config::AppConfig config;
    for (std::size_t shape = 0; shape < testing::kShapeCount; ++shape) {
        auto binding = testing::binding_for(std::to_string(shape), person.recorded[shape][0]);
        for (std::size_t k = 1; k < samples; ++k)
            binding.extra_templates.push_back(
                testing::binding_for("", person.recorded[shape][k]).symbol_template.value());
        config.bindings.push_back(std::move(binding));
    }
    return config;
}

void BM_SampleAccuracy(benchmark::State& state) {
    const auto samples = static_cast<std::size_t>(state.range(0));
    double correct = 0;
    double wrong = 0;
    double total = 0;
    std::map<std::string, double> reasons;
    for (auto _ : state) {
        correct = wrong = total = 0;
        reasons.clear();
        for (const auto& person : people()) {
            const auto config = configuration_of(person, samples);
            for (const auto& [shape, stroke] : person.drawn) {
                const auto result = recognition::recognize_binding(config, stroke);
                ++total;
                if (!result.matched)
                    ++reasons[*result.rejected_reason];
                else if (result.matched->id == std::to_string(shape))
                    ++correct;
                else
                    ++wrong;
            }
        }
    }
    state.counters["strokes"] = total;
    state.counters["accepted_correct_%"] = 100.0 * correct / total;
    state.counters["wrong_accept_%"] = 100.0 * wrong / total;
    state.counters["rejected_%"] = 100.0 * (total - correct - wrong) / total;
    for (const auto& [reason, count] : reasons)
        state.counters[reason + "_%"] = 100.0 * count / total;
}

BENCHMARK(BM_SampleAccuracy)->Arg(1)->Arg(3)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
