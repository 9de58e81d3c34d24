#pragma once

#include "config/app_config.h"

#include <cstddef>
#include <optional>
#include <string_view>

namespace vortixa::config {

/// The built-in gestures, in their list order.
enum class Preset : std::size_t { Back, Forward, VGesture };
inline constexpr std::size_t kPresetCount = 3;

/// The preset's display name in `language`, for example "Back (Swipe Left)".
std::string_view preset_name(Preset preset, AppLanguage language);

/// The preset whose name, in any of the three languages, is exactly `name`.
std::optional<Preset> preset_named(std::string_view name);

}  // namespace vortixa::config
