#pragma once

#include "common/json_reading.h"
#include "gesture/gesture_point.h"

#include <optional>
#include <vector>

/// JSON of points and templates: a point is {"x": number, "y": number}; a template is
/// {"rawPoints": [points], "normalizedPoints": [points]}. Both keys of each are required.
namespace vortixa::config {

json::Json to_json(const gesture::GesturePoint& point);
json::Json to_json(const std::vector<gesture::GesturePoint>& points);
json::Json to_json(const gesture::SymbolTemplate& symbol_template);

Result<gesture::GesturePoint> gesture_point_from_json(const json::Json& value, const std::string& path = {});
/// The point when `value` reads as one, without building the texts an error would need.
std::optional<gesture::GesturePoint> valid_gesture_point(const json::Json& value);
Result<std::vector<gesture::GesturePoint>> gesture_points_from_json(const json::Json& value,
                                                                    const std::string& path = {});
Result<gesture::SymbolTemplate> symbol_template_from_json(const json::Json& value, const std::string& path = {});

}  // namespace vortixa::config

namespace vortixa::json {

template <>
struct Reader<gesture::GesturePoint> {
    static Result<gesture::GesturePoint> read(const Json& value, const std::string& path) {
        return config::gesture_point_from_json(value, path);
    }
    static std::optional<gesture::GesturePoint> read_valid(const Json& value) {
        return config::valid_gesture_point(value);
    }
};

template <>
struct Reader<gesture::SymbolTemplate> {
    static Result<gesture::SymbolTemplate> read(const Json& value, const std::string& path) {
        return config::symbol_template_from_json(value, path);
    }
};

}  // namespace vortixa::json
