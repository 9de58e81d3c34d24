// Recognition quality with one and with three recorded samples per gesture, measured on synthetic strokes that
// imitate people drawing (support/human_strokes.h): each simulated person records the sixteen shapes (at medium
// speed, or once at each speed) and then draws them again at three speeds; only those later drawings are
// recognized. Reported as counters: the share of strokes accepted as the right gesture, accepted as a wrong one,
// and rejected (with the reasons), and the share accepted correctly at each speed. The generator's variation is
// set so that one sample per gesture is rejected about as often as reported for real people (about 1 in 6).
#include "recognition/recognizer.h"
#include "support/human_strokes.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <cstdlib>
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

struct Drawing {
    std::size_t shape;
    Speed speed;
    Stroke stroke;
};

struct Person {
    /// Per shape: the drawings made while recording, all at medium speed.
    std::array<std::vector<Stroke>, testing::kShapeCount> recorded;
    /// Per shape: one drawing at each speed, for recording at varied speeds.
    std::array<std::vector<Stroke>, testing::kShapeCount> recorded_varied;
    std::vector<Drawing> drawn;
};

const std::vector<Person>& people() {
    static const auto all = [] {
        std::mt19937_64 random(2025);
        std::vector<Person> result;
        for (int p = 0; p < kPeople; ++p) {
            Person person;
            const auto style = testing::random_style(random);
            for (std::size_t shape = 0; shape < testing::kShapeCount; ++shape) {
                const auto draw = [&](Speed speed) {
                    return testing::human_stroke(static_cast<Shape>(shape), style, speed, random);
                };
                for (std::size_t k = 0; k < kRecorded; ++k)
                    person.recorded[shape].push_back(draw(Speed::Medium));
                person.recorded_varied[shape] = {person.recorded[shape][0], draw(Speed::Slow), draw(Speed::Fast)};
                for (Speed speed : kSpeeds) {
                    for (std::size_t k = 0; k < kHeldOut; ++k)
                        person.drawn.push_back({shape, speed, draw(speed)});
                }
            }
            result.push_back(std::move(person));
        }
        return result;
    }();
    return all;
}

enum class Recording { AtMediumSpeed, AtVariedSpeeds };

config::AppConfig configuration_of(const Person& person, std::size_t samples, Recording recording) {
    config::AppConfig config;
    for (std::size_t shape = 0; shape < testing::kShapeCount; ++shape) {
        const auto& recorded =
            recording == Recording::AtMediumSpeed ? person.recorded[shape] : person.recorded_varied[shape];
        auto binding = testing::binding_for(std::to_string(shape), recorded[0]);
        for (std::size_t k = 1; k < samples; ++k)
            binding.extra_templates.push_back(testing::binding_for("", recorded[k]).symbol_template.value());
        config.bindings.push_back(std::move(binding));
    }
    return config;
}

/// Arguments: samples per gesture (1 or 3); 0 to record them at medium speed, 1 at slow, medium and fast speed.
/// VORTIXA_CONFUSIONS=1 lists every wrong accept on standard error.
void BM_SampleAccuracy(benchmark::State& state) {
    const auto samples = static_cast<std::size_t>(state.range(0));
    const auto recording = state.range(1) == 0 ? Recording::AtMediumSpeed : Recording::AtVariedSpeeds;
    const bool list_confusions = std::getenv("VORTIXA_CONFUSIONS") != nullptr;
    std::array<double, 3> correct{};
    std::array<double, 3> wrong{};
    std::array<double, 3> total{};
    std::map<std::string, double> reasons;
    for (auto _ : state) {
        correct = wrong = total = {};
        reasons.clear();
        for (const auto& person : people()) {
            const auto config = configuration_of(person, samples, recording);
            for (const auto& drawing : person.drawn) {
                const auto result = recognition::recognize_binding(config, drawing.stroke);
                const auto speed = static_cast<std::size_t>(drawing.speed);
                ++total[speed];
                if (!result.matched) {
                    ++reasons[*result.rejected_reason];
                } else if (result.matched->id == std::to_string(drawing.shape)) {
                    ++correct[speed];
                } else {
                    ++wrong[speed];
                    if (list_confusions)
                        std::fprintf(
                            stderr, "%s taken for %s\n",
                            std::string(testing::shape_name(static_cast<Shape>(drawing.shape))).c_str(),
                            std::string(testing::shape_name(static_cast<Shape>(std::stoul(result.matched->id))))
                                .c_str());
                }
            }
        }
    }
    const auto sum = [](const std::array<double, 3>& values) { return values[0] + values[1] + values[2]; };
    const double all = sum(total);
    state.counters["strokes"] = all;
    state.counters["accepted_correct_%"] = 100.0 * sum(correct) / all;
    state.counters["wrong_accept_%"] = 100.0 * sum(wrong) / all;
    state.counters["rejected_%"] = 100.0 * (all - sum(correct) - sum(wrong)) / all;
    for (const auto& [reason, count] : reasons)
        state.counters[reason + "_%"] = 100.0 * count / all;
    const char* speed_names[] = {"slow", "medium", "fast"};
    for (std::size_t speed = 0; speed < 3; ++speed)
        state.counters[std::string(speed_names[speed]) + "_correct_%"] = 100.0 * correct[speed] / total[speed];
}

BENCHMARK(BM_SampleAccuracy)
    ->ArgNames({"samples", "varied_speeds"})
    ->Args({1, 0})
    ->Args({3, 0})
    ->Args({3, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
