/*
 * Turns applications into JSON for the pages and puts catalogue entries into their fixed order.
 */
#include "platform/installed_application.h"

#include <algorithm>
#include <tuple>

namespace vortixa::platform {

json::Json to_json(const InstalledApplication& application) {
    json::Json object = json::Json::object();
    object["name"] = application.name;
    object["aliases"] = application.aliases;
    object["path"] = application.path;
    object["source"] = application.source == InstalledApplication::Source::User ? "user" : "system";
    // The key is written even without an icon, as null, so each object has the same fields.
    object["iconDataUrl"] = application.icon_data_url ? json::Json(*application.icon_data_url) : json::Json(nullptr);
    return object;
}

json::Json to_json(const std::vector<InstalledApplication>& applications) {
    json::Json list = json::Json::array();
    for (const auto& application : applications)
        list.push_back(to_json(application));
    return list;
}

void sort_catalog(std::vector<CatalogEntry>& entries) {
    std::stable_sort(entries.begin(), entries.end(), [](const CatalogEntry& a, const CatalogEntry& b) {
        auto key = [](const CatalogEntry& entry) {
            // The tuple holds references into the compared entries, so the parameter must stay a
            // reference. User sorts before System because it is declared first in the enum;
            // reordering the enum would change the list.
            return std::tie(entry.application.source, entry.name_key, entry.application.path);
        };
        return key(a) < key(b);
    });
}

}  // namespace vortixa::platform
