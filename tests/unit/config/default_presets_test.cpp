/*
 * Checks the built-in presets in layers: the id format, the bindings in each language, the stroke
 * points behind them and the whole default configuration. Many points are compared as exact
 * doubles, so even reordering the arithmetic of a stroke can fail a test. Ids are random, so
 * bindings from separate calls are equal only once their ids have been aligned.
 */
#include "config/default_presets.h"

#include "actions/action_validation.h"
#include "config/normalization.h"
#include "config/uuid.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

namespace vortixa::config {
namespace {

TEST(Uuid, IsARandomVersion4InLowerCaseHyphenatedForm) {
    // The 4 opening the third group is the version, and 8, 9, a or b opening the fourth carries
    // the variant bits. regex_match must consume the whole string, so the pattern needs no
    // anchors.
    const std::regex form("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    std::set<std::string> seen;
    for (int i = 0; i < 100; ++i) {
        std::string id = new_uuid_v4();
        EXPECT_TRUE(std::regex_match(id, form)) << id;
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 100u);
}

TEST(DefaultPresets, AreTheThreeBrowserGesturesInTheGivenLanguage) {
    struct Expected {
        // Indexed by the numeric value of AppLanguage, so the order here must follow the enum: En,
        // Zh, ZhTw.
        std::string names[3];
        std::string shortcut;
        std::string color;
        std::size_t raw_points;
    };
    const Expected expected[] = {
        {{"Back (Swipe Left)", "后退 (向左划一笔)", "後退 (向左劃一筆)"}, "Alt+Left", "#6366f1", 16},
        {{"Forward (Swipe Right)", "前进 (向右划一笔)", "前進 (向右劃一筆)"}, "Alt+Right", "#3b82f6", 16},
        {{"V Gesture (New Tab)", "V字手势 (新建标签)", "V字手勢 (新增標籤頁)"}, "Ctrl+T", "#ec4899", 32},
    };
    for (AppLanguage language : {AppLanguage::En, AppLanguage::Zh, AppLanguage::ZhTw}) {
        auto bindings = default_preset_bindings(language);
        ASSERT_EQ(bindings.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            const auto& binding = bindings[i];
            EXPECT_EQ(binding.name, expected[i].names[static_cast<std::size_t>(language)]);
            EXPECT_EQ(binding.action, (actions::Action{actions::ActionType::SendShortcut, expected[i].shortcut}));
            EXPECT_TRUE(actions::validate_action(binding.action));
            EXPECT_EQ(binding.color, expected[i].color);
            EXPECT_TRUE(binding.enabled);
            // 32 hex digits plus 4 hyphens.
            EXPECT_EQ(binding.id.size(), 36u);
            ASSERT_TRUE(binding.symbol_template);
            EXPECT_EQ(binding.symbol_template->raw_points.size(), expected[i].raw_points);
            // Resampling gives 64 points whatever the raw count, 16 or 32.
            EXPECT_EQ(binding.symbol_template->normalized_points.size(), 64u);
        }
    }
}

TEST(DefaultPresets, StrokesFollowTheirFormulasExactly) {
    auto back = preset_raw_points(Preset::Back);
    EXPECT_EQ(back.front(), (gesture::GesturePoint{200.0, 100.0}));
    // Sixteen points split the 150 unit span into 15 steps of 10, so index 11 is mathematically
    // 90; the literal pins the rounding left by the formula.
    EXPECT_EQ(back[11].x, 90.00000000000001);
    EXPECT_EQ(back.back(), (gesture::GesturePoint{50.0, 100.0}));
    EXPECT_NEAR(back[7].y, 102.98, 0.01);
    auto forward = preset_raw_points(Preset::Forward);
    EXPECT_EQ(forward.front(), (gesture::GesturePoint{50.0, 100.0}));
    EXPECT_EQ(forward.back(), (gesture::GesturePoint{200.0, 100.0}));
    auto v = preset_raw_points(Preset::VGesture);
    // These indices surround the turn of the V: y is 193.625 at index 12 and back to about 185.05
    // at index 13. An off-by-one in sharing points between the arms and the corner shows up here.
    EXPECT_EQ(v[9], (gesture::GesturePoint{102.0, 182.0}));
    EXPECT_EQ(v[10], (gesture::GesturePoint{104.375, 188.625}));
    EXPECT_EQ(v[12], (gesture::GesturePoint{111.375, 193.625}));
    EXPECT_EQ(v[13].x, 122.0);
    EXPECT_NEAR(v[13].y, 185.0526, 1e-4);
    EXPECT_EQ(v.back(), (gesture::GesturePoint{230.0, 60.0}));
}

TEST(DefaultPresets, EveryCallGivesFreshIds) {
    auto first = default_preset_bindings(AppLanguage::En);
    auto second = default_preset_bindings(AppLanguage::En);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_NE(first[i].id, second[i].id);
        // With the id copied over, the comparison covers the remaining fields.
        second[i].id = first[i].id;
        EXPECT_EQ(first[i], second[i]);
    }
}

TEST(DefaultPresets, DefaultConfigurationIsAlreadyNormalized) {
    AppConfig config = default_app_config(AppLanguage::ZhTw);
    EXPECT_EQ(config.language, AppLanguage::ZhTw);
    EXPECT_EQ(config.bindings[2].name, "V字手勢 (新增標籤頁)");
    // False means nothing had to change, which also requires the preset names to match the
    // configured language, since normalisation renames them.
    EXPECT_FALSE(normalize_defaults(config));
}

}  // namespace
}  // namespace vortixa::config
