/*
 * Finds the installed desktop entry for a window by running a list of rules from strongest to
 * weakest, then falling back to the program path. Compositors that report a single app id go
 * through `identity_from_app_id`, which fills the same identity structure so that the matching
 * needs no second path.
 */
#include "platform/desktop_entry_matching.h"

#include "common/text.h"

#include <functional>
#include <string_view>
#include <utility>

namespace vortixa::platform {
namespace {

constexpr std::string_view kSuffix = ".desktop";

std::string_view id_stem(std::string_view id) {
    return id.ends_with(kSuffix) ? id.substr(0, id.size() - kSuffix.size()) : id;
}

std::string_view last_id_part(std::string_view stem) {
    auto dot = stem.rfind('.');
    return dot == std::string_view::npos ? stem : stem.substr(dot + 1);
}

// The result points into `entries` and is valid no longer than that vector is left unchanged.
const DesktopEntrySummary* first_where(const std::vector<DesktopEntrySummary>& entries,
                                       const std::function<bool(const DesktopEntrySummary&)>& accepts) {
    for (const auto& entry : entries) {
        if (accepts(entry))
            return &entry;
    }
    return nullptr;
}

}  // namespace

std::optional<std::string> match_desktop_entry(const WindowIdentity& window,
                                               const std::vector<DesktopEntrySummary>& entries) {
    // These views point into `window`. Empty names are dropped so that they can never equal an
    // empty id stem.
    std::vector<std::string_view> classes;
    for (const auto* name : {&window.wm_class_name, &window.wm_class_instance}) {
        if (*name && !(*name)->empty())
            classes.push_back(**name);
    }
    auto any_class = [&](const std::function<bool(std::string_view)>& accepts) {
        for (auto name : classes) {
            if (accepts(name))
                return true;
        }
        return false;
    };

    // Each rule is tried on all entries before the next rule starts, so a weak match on an early
    // entry cannot beat a stronger match on a later one.
    const std::function<bool(const DesktopEntrySummary&)> rules[] = {
        [&](const DesktopEntrySummary& entry) {
            return window.gtk_application_id && !window.gtk_application_id->empty() &&
                   id_stem(entry.id) == *window.gtk_application_id;
        },
        [&](const DesktopEntrySummary& entry) {
            return !entry.startup_wm_class.empty() &&
                   any_class([&](std::string_view name) { return name == entry.startup_wm_class; });
        },
        [&](const DesktopEntrySummary& entry) {
            return !entry.startup_wm_class.empty() && any_class([&](std::string_view name) {
                return equals_ignoring_ascii_case(name, entry.startup_wm_class);
            });
        },
        [&](const DesktopEntrySummary& entry) {
            // For "org.gnome.Calculator.desktop" the stem is "org.gnome.Calculator", and a class
            // of "calculator" matches through the last part.
            std::string_view stem = id_stem(entry.id);
            return any_class([&](std::string_view name) {
                return equals_ignoring_ascii_case(name, stem) || equals_ignoring_ascii_case(name, last_id_part(stem));
            });
        },
    };
    for (const auto& rule : rules) {
        if (const auto* entry = first_where(entries, rule))
            return entry->path;
    }

    // Entries whose program was not found have an empty `executable`; an empty window path would
    // match them.
    if (!window.executable || window.executable->empty())
        return std::nullopt;
    const DesktopEntrySummary* found = nullptr;
    for (const auto& entry : entries) {
        if (entry.executable != *window.executable)
            continue;
        // A second entry with the same program makes the answer ambiguous, so none is returned
        // instead of the first.
        if (found)
            return std::nullopt;
        found = &entry;
    }
    return found ? std::optional<std::string>(found->path) : std::nullopt;
}

WindowIdentity identity_from_app_id(std::string_view app_id, std::optional<std::string> executable) {
    WindowIdentity identity;
    identity.executable = std::move(executable);
    const std::string stem(id_stem(app_id));
    // An empty app id, or one that is just ".desktop", leaves the three names unset, so the
    // executable is all that can still match.
    if (!stem.empty()) {
        identity.gtk_application_id = stem;
        identity.wm_class_instance = stem;
        identity.wm_class_name = stem;
    }
    return identity;
}

}  // namespace vortixa::platform
