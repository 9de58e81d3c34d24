// The straightforward baseline of the whole-process recognition measurement (scripts/measure-recognition.sh):
// `vortixa-cli recognize --config PATH` done the direct way. The configuration is parsed into a JSON document and
// the few fields recognition reads are copied out of it; every stroke is matched by the direct transcription of
// the matching definition. Answers are printed as the command-line tool prints them, so the two outputs can be
// compared line by line.
//
//   vortixa_reference_recognize recognize --config PATH < JSON lines with "points"   (as vortixa-cli)
#include "recognition/match_json.h"
#include "support/reference_recognizer.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace {

using namespace vortixa;
using nlohmann::json;

std::vector<gesture::GesturePoint> points_of(const json& list) {
    std::vector<gesture::GesturePoint> points;
    for (const auto& p : list)
        points.push_back({p.at("x").get<double>(), p.at("y").get<double>()});
    return points;
}

gesture::SymbolTemplate template_of(const json& value) {
    return {points_of(value.at("rawPoints")), points_of(value.at("normalizedPoints"))};
}

config::AppConfig config_of(const json& document) {
    config::AppConfig config;
    // The stored threshold as loading repairs it: one of the three offered values.
    const double threshold = document.at("trigger").at("matchThreshold").get<double>();
    config.trigger.match_threshold = threshold == 0.65 || threshold == 0.85 ? threshold : 0.75;
    for (const auto& item : document.at("bindings")) {
        config::GestureBinding binding;
        binding.id = item.at("id").get<std::string>();
        binding.name = item.at("name").get<std::string>();
        binding.enabled = item.at("enabled").get<bool>();
        if (!item.at("template").is_null())
            binding.symbol_template = template_of(item.at("template"));
        if (item.contains("extraTemplates")) {
            for (const auto& extra : item.at("extraTemplates"))
                binding.extra_templates.push_back(template_of(extra));
        }
        config.bindings.push_back(std::move(binding));
    }
    return config;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4 || std::string(argv[1]) != "recognize" || std::string(argv[2]) != "--config") {
        std::cerr << "usage: vortixa_reference_recognize recognize --config PATH < JSON lines with \"points\"\n";
        return 2;
    }
    try {
        std::ifstream in(argv[3], std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        const config::AppConfig config = config_of(json::parse(text.str()));
        for (std::string line; std::getline(std::cin, line);) {
            if (line.empty())
                continue;
            const auto points = points_of(json::parse(line).at("points"));
            std::cout << recognition::match_result_json(reference::recognize_binding(config, points)).dump()
                      << std::endl;
        }
    } catch (const json::exception& error) {
        std::cerr << "vortixa_reference_recognize: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
