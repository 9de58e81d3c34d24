/*
 * Keeps the preset names in one table that is read both ways, by preset and language to a name and
 * by a name in any language back to its preset.
 */
#include "config/preset_names.h"

namespace vortixa::config {
namespace {

// Rows follow `Preset`, columns `AppLanguage` ("en", "zh", "zh-TW").
constexpr std::string_view kPresetNames[kPresetCount][3] = {
    {"Back (Swipe Left)", "后退 (向左划一笔)", "後退 (向左劃一筆)"},
    {"Forward (Swipe Right)", "前进 (向右划一笔)", "前進 (向右劃一筆)"},
    {"V Gesture (New Tab)", "V字手势 (新建标签)", "V字手勢 (新增標籤頁)"},
};

}  // namespace

std::string_view preset_name(Preset preset, AppLanguage language) {
    // Both enum values serve directly as indexes without a range check, so a new language needs
    // its own column.
    return kPresetNames[static_cast<std::size_t>(preset)][static_cast<std::size_t>(language)];
}

std::optional<Preset> preset_named(std::string_view name) {
    for (std::size_t preset = 0; preset < kPresetCount; ++preset)
        for (std::string_view localized : kPresetNames[preset])
            if (localized == name)
                return static_cast<Preset>(preset);
    return std::nullopt;
}

}  // namespace vortixa::config
