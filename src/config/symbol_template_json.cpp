/*
 * Converts points and templates to JSON and back. Writing nests plain overloads, from template to
 * list to point. Reading goes through the generic JSON readers, which come back to the functions
 * here by way of the Reader specializations in the header, and the path argument travels along so
 * that an error can name the place.
 */
#include "config/symbol_template_json.h"

namespace vortixa::config {

json::Json to_json(const gesture::GesturePoint& point) {
    json::Json object = json::Json::object();
    object["x"] = point.x;
    object["y"] = point.y;
    return object;
}

json::Json to_json(const std::vector<gesture::GesturePoint>& points) {
    json::Json list = json::Json::array();
    for (const auto& point : points)
        list.push_back(to_json(point));
    return list;
}

json::Json to_json(const gesture::SymbolTemplate& symbol_template) {
    json::Json object = json::Json::object();
    // These keys must stay equal to the ones symbol_template_from_json asks for, or saved
    // templates no longer load.
    object["rawPoints"] = to_json(symbol_template.raw_points);
    object["normalizedPoints"] = to_json(symbol_template.normalized_points);
    return object;
}

Result<gesture::GesturePoint> gesture_point_from_json(const json::Json& value, const std::string& path) {
    auto object = VORTIXA_TRY(json::ObjectReader::open(value, path));
    gesture::GesturePoint point;
    point.x = VORTIXA_TRY(object.required<double>("x"));
    point.y = VORTIXA_TRY(object.required<double>("y"));
    return point;
}

// Has to accept the same values as gesture_point_from_json; a change to one belongs in the other.
std::optional<gesture::GesturePoint> valid_gesture_point(const json::Json& value) {
    if (!value.is_object())
        return std::nullopt;
    const json::Json* x = nullptr;
    const json::Json* y = nullptr;
    // One pass finds both members without copying the object; other keys are ignored. The pointers
    // refer into value, which stays unchanged while they are used.
    for (const auto& [key, item] : value.get_ref<const json::Json::object_t&>()) {
        if (key == "x" && !x)
            x = &item;
        else if (key == "y" && !y)
            y = &item;
    }
    // Whole numbers count as well: x 1 and y 2.5 give the point (1, 2.5), while x as the text "1"
    // gives nothing.
    if (!x || !y || !x->is_number() || !y->is_number())
        return std::nullopt;
    return gesture::GesturePoint{x->get<double>(), y->get<double>()};
}

Result<std::vector<gesture::GesturePoint>> gesture_points_from_json(const json::Json& value, const std::string& path) {
    return json::read<std::vector<gesture::GesturePoint>>(value, path);
}

Result<gesture::SymbolTemplate> symbol_template_from_json(const json::Json& value, const std::string& path) {
    auto object = VORTIXA_TRY(json::ObjectReader::open(value, path));
    gesture::SymbolTemplate symbol_template;
    // The length of neither list is checked here. Recognition works from the raw points and falls
    // back on the normalized ones only when there are exactly RESAMPLE_COUNT of them.
    symbol_template.raw_points = VORTIXA_TRY(object.required<std::vector<gesture::GesturePoint>>("rawPoints"));
    symbol_template.normalized_points =
        VORTIXA_TRY(object.required<std::vector<gesture::GesturePoint>>("normalizedPoints"));
    return symbol_template;
}

}  // namespace vortixa::config
