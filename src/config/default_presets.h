#pragma once

#include "config/app_config.h"
#include "config/preset_names.h"

#include <vector>

namespace vortixa::config {

/// The recorded strokes of the built-in gestures, in screen points: a left swipe and a right swipe along a shallow
/// arc (16 points each) and a V with a rounded bottom (32 points).
std::vector<gesture::GesturePoint> preset_raw_points(Preset preset);

/// The three built-in gestures in `language`: Back (Alt+Left), Forward (Alt+Right) and a V for a new tab (Ctrl+T),
/// enabled, with their colours and templates built from `preset_raw_points`. Every call gives fresh UUIDs.
std::vector<GestureBinding> default_preset_bindings(AppLanguage language);

/// The configuration of a first start: `language`, the three presets in it, and the default settings.
AppConfig default_app_config(AppLanguage language);

/// `default_app_config` in the system language (`default_language`).
AppConfig default_app_config();

}  // namespace vortixa::config
