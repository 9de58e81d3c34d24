#pragma once

#include "common/result.h"
#include "config/app_config.h"

#include <string>
#include <string_view>
#include <vector>

/// A gesture set: gestures written to a file to be shared, in the configuration's own binding form (samples,
/// action, per-application actions and "only in" applications), under a small header that names the file's kind:
///
///     {"vortixa": "gesture-set", "version": 1, "bindings": [<binding>, ...]}
///
/// Readers ignore unknown keys, as the configuration's reader does, so a later version can add keys; "version"
/// changes only for a form this reader could not take.
namespace vortixa::config {

inline constexpr std::string_view kGestureSetKind = "gesture-set";
inline constexpr int kGestureSetVersion = 1;

/// The error texts of a file that cannot be imported (the page shows them as they are).
inline constexpr std::string_view kNotAGestureSetMessage = "This file is not a Vortixa gesture set";
inline constexpr std::string_view kNewerGestureSetMessage =
    "This gesture set was written by a newer Vortixa and cannot be read";
inline constexpr std::string_view kEmptyGestureSetMessage = "This gesture set holds no gestures";

/// The bindings with these ids, in the configuration's order (all of them for an empty list), as the file's text:
/// two-space indentation as the configuration file. `kGestureNotFoundCode` when an id names no binding; a number
/// that is not finite fails as in `write_app_config_text`.
Result<std::string> write_gesture_set(const AppConfig& config, const std::vector<std::string>& ids);

/// The bindings of a gesture set's text, as written (ids included). Refused with `kNotAGestureSetMessage` for text
/// that is not JSON, not an object, or has no "vortixa": "gesture-set"; with `kNewerGestureSetMessage` for a
/// version above this reader's; with `kEmptyGestureSetMessage` when it holds no binding; and with the binding's
/// read error (naming the key, "bindings[2].action.url") for a binding that does not read.
Result<std::vector<GestureBinding>> parse_gesture_set(std::string_view text);

}  // namespace vortixa::config
