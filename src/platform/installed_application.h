#pragma once

#include "common/json_reading.h"

#include <optional>
#include <string>
#include <vector>

namespace vortixa::platform {

/// One application the desktop offers, as the pages receive it.
struct InstalledApplication {
    /// Where the entry was installed: for the user alone, or for everyone.
    enum class Source { User, System };

    std::string name;                  ///< the entry's name in the session's language
    std::vector<std::string> aliases;  ///< other names the user may search by
    std::string path;                  ///< the desktop entry's file, as the launcher and the exclusions name it
    Source source = Source::System;
    std::optional<std::string> icon_data_url;  ///< a PNG data URL; none when no icon could be made

    bool operator==(const InstalledApplication&) const = default;
};

/// {"name", "aliases", "path", "source" ("user" or "system"), "iconDataUrl" (string or null)}.
json::Json to_json(const InstalledApplication& application);
json::Json to_json(const std::vector<InstalledApplication>& applications);

/// An application with the key the catalogue orders it by.
struct CatalogEntry {
    InstalledApplication application;
    std::string name_key;  ///< the name lower-cased (Unicode), compared byte by byte
};

/// The catalogue's order: the user's own entries before the system's; within each, by `name_key` byte by byte
/// (a prefix first); equal keys by path, so that the order never depends on the order entries were read in.
void sort_catalog(std::vector<CatalogEntry>& entries);

}  // namespace vortixa::platform
