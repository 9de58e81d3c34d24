// Writes the fixture of the whole-process recognition measurement (scripts/measure-recognition.sh): a
// configuration of 100 bindings as the application saves it, and 60 strokes as JSON lines for
// `vortixa-cli recognize`. Deterministic: the same files on every run.
//
//   vortixa_recognition_fixture DIRECTORY   writes DIRECTORY/config.json and DIRECTORY/strokes.jsonl
#include "config/config_json.h"
#include "config/default_presets.h"
#include "config/normalization.h"
#include "config/symbol_template_json.h"
#include "gesture/stroke_normalization.h"
#include "support/human_strokes.h"
#include "support/stroke_generators.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <numbers>

namespace {

using namespace vortixa;
using testing::Stroke;

constexpr std::size_t kBindingCount = 100;
constexpr std::size_t kStrokeCount = 60;
constexpr int kSamplesPerBinding = 3;

/// The pointer reports whole screen points.
Stroke on_pixels(Stroke stroke) {
    for (auto& p : stroke)
        p = {std::round(p.x), std::round(p.y)};
    return stroke;
}

Stroke rotated(Stroke stroke, double degrees) {
    const double a = degrees * std::numbers::pi / 180.0;
    const gesture::GesturePoint c = stroke.front();
    for (auto& p : stroke) {
        const double x = p.x - c.x;
        const double y = p.y - c.y;
        p = {c.x + std::cos(a) * x - std::sin(a) * y, c.y + std::sin(a) * x + std::cos(a) * y};
    }
    return stroke;
}

/// How one gesture of the configuration is drawn: a shape at a turn, by one person.
struct Gesture {
    testing::Shape shape;
    double turn_degrees;
    testing::DrawingStyle style;
};

Stroke draw(const Gesture& gesture, testing::Speed speed, std::mt19937_64& random) {
    return on_pixels(rotated(testing::human_stroke(gesture.shape, gesture.style, speed, random), gesture.turn_degrees));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: vortixa_recognition_fixture DIRECTORY\n";
        return 2;
    }
    const std::filesystem::path directory = argv[1];
    std::error_code error;
    std::filesystem::create_directories(directory, error);

    std::mt19937_64 random(60100);
    // The three presets, then each shape of the study set at four quarter turns, then other shapes: a user with
    // very many gestures.
    config::AppConfig config = config::default_app_config(config::AppLanguage::En);
    std::vector<std::optional<Gesture>> gestures(config.bindings.size());
    for (std::size_t i = 0; config.bindings.size() < kBindingCount; ++i) {
        if (i < testing::kShapeCount * 4) {
            const Gesture gesture{static_cast<testing::Shape>(i % testing::kShapeCount),
                                  90.0 * static_cast<double>(i / testing::kShapeCount), testing::random_style(random)};
            auto binding =
                testing::binding_for("binding-" + std::to_string(i), draw(gesture, testing::Speed::Slow, random));
            for (int k = 1; k < kSamplesPerBinding; ++k) {
                const auto sample = gesture::build_symbol_template(draw(gesture, testing::Speed::Medium, random));
                if (sample)
                    binding.extra_templates.push_back(*sample);
            }
            config.bindings.push_back(std::move(binding));
            gestures.push_back(gesture);
        } else {
            auto binding = testing::many_bindings(1, random())[0];
            binding.id = "binding-" + std::to_string(i);
            for (auto& p : binding.symbol_template->raw_points)
                p = {std::round(p.x), std::round(p.y)};
            binding.symbol_template = gesture::build_symbol_template(binding.symbol_template->raw_points);
            if (!binding.symbol_template)
                continue;
            config.bindings.push_back(std::move(binding));
            gestures.emplace_back();
        }
    }
    config::normalize_defaults(config);
    const auto text = config::write_app_config_text(config);
    if (!text) {
        std::cerr << text.error().message << "\n";
        return 1;
    }
    std::ofstream(directory / "config.json") << *text << "\n";

    // Three strokes in four drawn after a bound gesture (by its person, at any speed), the rest anything at all.
    std::ofstream strokes(directory / "strokes.jsonl");
    for (std::size_t i = 0; i < kStrokeCount; ++i) {
        Stroke stroke;
        if (i % 4 != 3) {
            std::size_t b;
            do
                b = std::uniform_int_distribution<std::size_t>(0, gestures.size() - 1)(random);
            while (!gestures[b]);
            stroke = draw(*gestures[b], static_cast<testing::Speed>(i % 3), random);
        } else {
            do
                stroke = testing::random_stroke(random);
            while (stroke.size() < 2 || stroke.size() > 1000 ||
                   !std::all_of(stroke.begin(), stroke.end(),
                                [](const auto& p) { return std::isfinite(p.x) && std::isfinite(p.y); }));
            stroke = on_pixels(std::move(stroke));
        }
        strokes << json::Json{{"points", config::to_json(stroke)}}.dump() << "\n";
    }
    std::cout << directory.string() << ": " << config.bindings.size() << " bindings, "
              << std::filesystem::file_size(directory / "config.json") << " bytes of configuration, " << kStrokeCount
              << " strokes\n";
    return strokes ? 0 : 1;
}
